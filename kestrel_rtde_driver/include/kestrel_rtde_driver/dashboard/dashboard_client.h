#ifndef KESTREL_RTDE_DRIVER_DASHBOARD_DASHBOARD_CLIENT_H
#define KESTREL_RTDE_DRIVER_DASHBOARD_DASHBOARD_CLIENT_H

#include <kestrel_rtde_driver/dashboard/dashboard_connection.h>
#include <kestrel_rtde_driver/dashboard/dashboard_reply.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace kestrel_driver
{
namespace dashboard
{
/// Dashboard requests from any thread. A worker thread sends them one at a time, in the order they came, on one
/// connection; every request waits at most the time-out from its call, however long the ones before it take,
/// and one that cannot be sent before then is never sent.
class DashboardClient
{
public:
  /// The most requests that may wait at once; more are refused.
  static constexpr size_t kMaxWaiting = 64;
  /// The longest request line that the robot takes, without its line end.
  static constexpr size_t kMaxRequestLength = 4096;

  /// Starts the worker; it connects with the first request. Not real-time safe.
  DashboardClient(const comm::SocketAddress& address, std::chrono::milliseconds timeout);
  /// Ends the worker; requests still waiting are answered that the client stopped. Not real-time safe.
  ~DashboardClient();
  DashboardClient(const DashboardClient&) = delete;
  DashboardClient& operator=(const DashboardClient&) = delete;

  /// Sends one command line and returns its answer. An empty line, one longer than kMaxRequestLength and one that
  /// holds a control character (a line break would make it two commands) is refused unsent. Not real-time safe:
  /// waits for the robot.
  DashboardReply request(const std::string& line);

private:
  using Clock = DashboardConnection::Clock;
  /// A request waiting for the worker.
  struct Pending
  {
    std::string line;
    Clock::time_point deadline;
    std::promise<DashboardReply> reply;
  };

  void work();

  DashboardConnection connection_;  ///< used by the worker only
  const std::chrono::milliseconds timeout_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Pending>> queue_;
  bool stopping_ = false;
  std::thread worker_;
};
}  // namespace dashboard
}  // namespace kestrel_driver

#endif
