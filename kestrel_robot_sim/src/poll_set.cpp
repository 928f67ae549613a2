/*
 * Waits on a set of descriptors and calls the handler of each one that reports events; descriptors
 * and handlers sit in two lists matched by index.
 */
#include <kestrel_robot_sim/poll_set.h>

namespace kestrel_robot_sim
{
void PollSet::clear()
{
  fds_.clear();
  handlers_.clear();
}

void PollSet::add(int fd, short events, Handler handler)
{
  fds_.push_back({ fd, events, 0 });
  handlers_.push_back(std::move(handler));
}

void PollSet::wait(int timeout_ms)
{
  if (poll(fds_.data(), fds_.size(), timeout_ms) <= 0)
  {
    return;
  }
  for (size_t i = 0; i < fds_.size(); ++i)
  {
    if (fds_[i].revents != 0)
    {
      handlers_[i](fds_[i].revents);
    }
  }
}
}  // namespace kestrel_robot_sim
