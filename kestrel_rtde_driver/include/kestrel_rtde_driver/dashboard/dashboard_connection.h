#ifndef KESTREL_RTDE_DRIVER_DASHBOARD_DASHBOARD_CONNECTION_H
#define KESTREL_RTDE_DRIVER_DASHBOARD_DASHBOARD_CONNECTION_H

#include <kestrel_rtde_driver/comm/socket_address.h>
#include <kestrel_rtde_driver/comm/tcp_socket.h>
#include <kestrel_rtde_driver/dashboard/dashboard_reply.h>

#include <chrono>
#include <string>

namespace kestrel_driver
{
namespace dashboard
{
/// The connection to the robot's dashboard port: one command line out, one answer line back. It connects when
/// a request needs it, so a lost connection is made again by the next request. Not thread-safe.
class DashboardConnection
{
public:
  using Clock = std::chrono::steady_clock;
  /// The longest answer line taken; a longer one drops the connection.
  static constexpr size_t kMaxAnswerLength = 1 << 20;

  /// timeout: the time a request may take, for the messages. Not real-time safe.
  DashboardConnection(const comm::SocketAddress& address, std::chrono::milliseconds timeout);

  /// Sends line and waits for its answer until deadline. Without an answer the connection is closed, so that a
  /// late answer can never be taken for the answer to the next request. Not real-time safe: waits for the robot.
  DashboardReply request(const std::string& line, Clock::time_point deadline);
  /// The time-out for messages, as "2 s". Real-time safe.
  const std::string& timeoutText() const;

private:
  /// Connects unless connected and the robot has not closed its side; false with why in error.
  bool ensureOpen(Clock::time_point deadline, std::string& error);
  /// Reads into pending_ what has arrived; false when the connection ended, with why in error.
  bool readAvailable(std::string& error);
  void drop(const std::string& why);

  comm::SocketAddress address_;
  std::string timeout_text_;
  comm::TcpSocket socket_;
  std::string pending_;           ///< bytes received that do not end in a line end yet
  bool connect_failed_ = false;   ///< the last attempt failed: log only the first of a series
};
}  // namespace dashboard
}  // namespace kestrel_driver

#endif
