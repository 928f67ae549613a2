#ifndef KESTREL_RTDE_DRIVER_RTDE_RTDE_CLIENT_H
#define KESTREL_RTDE_DRIVER_RTDE_RTDE_CLIENT_H

#include <kestrel_rtde_driver/comm/socket_address.h>
#include <kestrel_rtde_driver/deferred_log.h>
#include <kestrel_rtde_driver/rtde/data_package.h>
#include <kestrel_rtde_driver/rtde/handshake.h>
#include <kestrel_rtde_driver/rtde/rtde_session.h>
#include <kestrel_rtde_driver/rtde/rtde_writer_impl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace kestrel_driver
{
namespace rtde_interface
{
/// Without a valid sample for this long while samples are asked for, the connection counts as lost, whatever
/// bytes still arrive.
constexpr std::chrono::seconds kSampleSilenceLimit{ 1 };

/// What the client's thread reports about the connection, on that thread.
struct ConnectionEvents
{
  /// The connection was found lost; reconnecting starts.
  std::function<void()> lost;
  /// A new session is up after a loss.
  std::function<void()> restored;
};

/// The RTDE connection for the client's lifetime. The thread that asks for samples reads the stream itself
/// (no hand-over between threads on the way of a sample); a thread of the client reconnects after a loss and
/// writes the log lines that the reading thread queued.
class RTDEClient
{
public:
  /// Connects and sets up, throwing as RTDESession does; then attaches writer to the session. Not real-time safe.
  RTDEClient(const comm::SocketAddress& robot, Recipes recipes, RTDEWriter::Impl& writer);
  /// Detaches the writer, stops the client's thread and closes the connection. Not real-time safe.
  ~RTDEClient();
  RTDEClient(const RTDEClient&) = delete;
  RTDEClient& operator=(const RTDEClient&) = delete;

  /// The newest sample that arrives within timeout, or null. It is always the same package, of the output
  /// recipe's fields in their order, filled anew by each call. From one thread at a time. Throws the
  /// RecipeMismatch of a reconnection, after which the client does not reconnect any more. Real-time safe:
  /// allocates nothing, waits only for the stream (or, while reconnecting, for the client's thread).
  const DataPackage* getDataPackage(std::chrono::nanoseconds timeout);
  /// Replaces the handlers of connection events; waits for a handler under way to return. Not real-time safe.
  void setConnectionEvents(ConnectionEvents events);
  /// Samples that a newer one overtook before getDataPackage took them. Real-time safe.
  uint64_t skippedSamples() const;
  /// Sessions set up again after a lost connection. Real-time safe.
  uint64_t reconnections() const;
  /// True from a failed attempt to reconnect a lost connection until a session is up again. Real-time safe.
  bool robotUnreachable() const;

  /// The calibration checksum that the robot reported on the newest session: in a restored handler, the one of
  /// the session just made. Not real-time safe.
  std::string calibrationChecksum() const;
  /// The controller version of the first connection. Real-time safe.
  const ControllerVersion& controllerVersion() const;
  /// The driver's and the robot's address on the first connection. Real-time safe.
  const comm::SocketAddress& localAddress() const;
  const comm::SocketAddress& robotAddress() const;

private:
  using Clock = std::chrono::steady_clock;

  /// Waits until a session is up; false at deadline.
  bool waitUntilUp(Clock::time_point deadline);
  /// Hands the session to the client's thread for reconnection.
  void markLost();
  /// The client's thread: flushes the log, replaces a lost session.
  void supervise();
  /// One attempt at a new session; true when it is up.
  bool reconnect(unsigned attempt);
  /// Runs the handler of event, if any.
  void notify(std::function<void()> ConnectionEvents::*event);

  const comm::SocketAddress robot_;
  const Recipes recipes_;
  RTDEWriter::Impl& writer_;
  DeferredLog log_;
  std::unique_ptr<RTDESession> session_;
  ControllerVersion controller_version_;
  /// Guards calibration_checksum_, which the client's thread replaces on a reconnection.
  mutable std::mutex calibration_mutex_;
  std::string calibration_checksum_;
  comm::SocketAddress local_address_;
  comm::SocketAddress robot_address_;

  /// True while session_ belongs to the reading thread; false while the client's thread replaces it.
  std::atomic<bool> up_;
  std::atomic<uint64_t> skipped_;
  std::atomic<uint64_t> reconnections_;
  std::atomic<bool> unreachable_;
  /// The package that getDataPackage fills; the reading thread's.
  DataPackage sample_;
  /// When the reading thread last took a valid sample.
  Clock::time_point last_sample_;
  /// Set once a reconnection found the recipe unusable; fatal_ holds why.
  std::atomic<bool> failed_;
  std::exception_ptr fatal_;

  /// Held while a connection event handler runs.
  std::mutex events_mutex_;
  ConnectionEvents events_;

  std::mutex mutex_;
  std::condition_variable changed_;
  bool stop_;
  std::thread supervisor_;
};
}  // namespace rtde_interface
}  // namespace kestrel_driver

#endif
