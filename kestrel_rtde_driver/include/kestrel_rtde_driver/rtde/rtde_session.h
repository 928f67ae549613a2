#ifndef KESTREL_RTDE_DRIVER_RTDE_RTDE_SESSION_H
#define KESTREL_RTDE_DRIVER_RTDE_RTDE_SESSION_H

#include <kestrel_rtde_driver/comm/socket_address.h>
#include <kestrel_rtde_driver/comm/tcp_socket.h>
#include <kestrel_rtde_driver/deferred_log.h>
#include <kestrel_rtde_driver/rtde/data_package.h>
#include <kestrel_rtde_driver/rtde/handshake.h>
#include <kestrel_rtde_driver/rtde/input_package.h>
#include <kestrel_rtde_driver/rtde/package_parser.h>
#include <kestrel_rtde_driver/rtde/packet_buffer.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestrel_driver
{
namespace rtde_interface
{
/// One RTDE connection from its handshake on: the output stream and the input package of this set-up.
/// read() and takeSample() belong to one thread; sendInputs() may run on another at the same time.
class RTDESession
{
public:
  /// What one read() found.
  struct ReadOutcome
  {
    size_t samples;  ///< whole valid samples; the newest is kept
    bool any_bytes;  ///< whether anything arrived at all
    bool lost;       ///< the connection has to go; the reason is logged
  };

  /// Connects and runs the handshake; throws as runHandshake and TcpSocket::connect do. Not real-time safe.
  RTDESession(const comm::SocketAddress& robot, const Recipes& recipes, DeferredLog& log);

  /// Reads what has arrived without waiting; drops malformed packets with a logged reason. Real-time safe: its log
  /// lines are deferred.
  ReadOutcome read();
  /// Fills package, made with the names of the output recipe, from the newest sample that read() kept;
  /// read() must have kept one. Real-time safe.
  void takeSample(DataPackage& package) const;
  /// Waits until read() has something new to read; false after timeout. It first takes what the last read() read
  /// out of the socket, which sends the kernel's acknowledgement of it: call it once the answer to a sample has
  /// left. Real-time safe: waits only for the robot, at most timeout.
  bool waitReadable(std::chrono::nanoseconds timeout);

  /// Sends package whole within timeout, or shuts the connection down (a partial package would break the framing).
  /// Real-time safe: waits at most timeout.
  bool sendInputs(const InputPackage& package, std::chrono::microseconds timeout) const;
  /// The input package of this set-up, for the writer to fill. Real-time safe.
  InputPackage& inputPackage();

  /// What the robot reported, and the connection. Real-time safe.
  const ControllerVersion& controllerVersion() const;
  const std::string& calibrationChecksum() const;
  const comm::TcpSocket& socket() const;

private:
  /// Takes one output data package if it matches the recipe.
  bool keepSample(const PacketView& packet);

  DeferredLog& log_;
  comm::TcpSocket socket_;
  PacketBuffer buffer_;
  SetupResult setup_;
  PackageParser parser_;
  InputPackage input_package_;
  std::vector<uint8_t> newest_sample_;
};
}  // namespace rtde_interface
}  // namespace kestrel_driver

#endif
