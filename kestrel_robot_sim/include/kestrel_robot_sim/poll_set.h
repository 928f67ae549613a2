#ifndef KESTREL_ROBOT_SIM_POLL_SET_H
#define KESTREL_ROBOT_SIM_POLL_SET_H

#include <poll.h>

#include <functional>
#include <vector>

namespace kestrel_robot_sim
{
/// Descriptors to wait for, each with the handler to run when it is ready.
class PollSet
{
public:
  /// Gets the events that fd reported (including POLLHUP and POLLERR).
  using Handler = std::function<void(short revents)>;

  /// Forgets every descriptor. Not real-time safe.
  void clear();
  /// Waits for fd's events too. Not real-time safe.
  void add(int fd, short events, Handler handler);
  /// Waits until a descriptor is ready (or timeout_ms, -1: no limit) and runs the handlers of the ready ones. Not
  /// real-time safe.
  void wait(int timeout_ms);

private:
  std::vector<pollfd> fds_;
  std::vector<Handler> handlers_;
};
}  // namespace kestrel_robot_sim

#endif
