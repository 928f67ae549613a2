/*
 * Feeds the bytes of one dashboard connection to the dashboard line by line and sends each answer
 * back. Incomplete lines wait in the input buffer, and skipping_ carries the state of an overlong
 * line from one event to the next.
 */
#include <kestrel_robot_sim/dashboard_session.h>

#include <poll.h>

namespace kestrel_robot_sim
{
namespace
{
constexpr size_t kMaxLine = 4096;
constexpr size_t kMaxOutput = 32 << 20;
}  // namespace

DashboardSession::DashboardSession(int fd, std::string peer, Dashboard& dashboard)
  : connection_(fd, std::move(peer), kMaxOutput), dashboard_(dashboard)
{
}

void DashboardSession::onEvent(short revents)
{
  if (revents & POLLOUT)
  {
    connection_.flush();
  }
  if (revents & (POLLIN | POLLHUP | POLLERR))
  {
    connection_.receive(2 * kMaxLine);
  }
  std::string& in = connection_.input();
  size_t newline = 0;
  // Closing is checked before each line, so commands queued behind a quit do not run.
  while (!connection_.closed() && (newline = in.find('\n')) != std::string::npos)
  {
    if (!skipping_)
    {
      dashboard_.execute(in.substr(0, newline)).deliver(connection_);
    }
    skipping_ = false;
    in.erase(0, newline + 1);
  }
  // 5000 bytes without a newline give one error and are dropped; the rest of that line, up to its
  // newline, is then discarded unexecuted.
  if (in.size() > kMaxLine)
  {
    if (!skipping_)
    {
      DashboardAnswer{ "error: line longer than 4096 bytes", false }.deliver(connection_);
    }
    skipping_ = true;
    in.clear();
  }
}
}  // namespace kestrel_robot_sim
