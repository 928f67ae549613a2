#ifndef KESTREL_ROBOT_SIM_SESSION_SET_H
#define KESTREL_ROBOT_SIM_SESSION_SET_H

#include <kestrel_robot_sim/log.h>
#include <kestrel_robot_sim/sockets.h>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kestrel_robot_sim
{
/// A listening socket and the sessions accepted from it. Session is constructed from (fd, peer, args...) and
/// offers connection(). Sessions stay in place until sweep(), so handlers may keep pointers to them meanwhile.
template <class Session>
class SessionSet
{
public:
  /// Takes over listen_fd; channel names the sessions in log lines; at most limit sessions at a time. Real-time safe.
  SessionSet(const char* channel, int listen_fd, size_t limit) : channel_(channel), listen_fd_(listen_fd), limit_(limit)
  {
  }
  ~SessionSet()
  {
    ::close(listen_fd_);
  }
  SessionSet(const SessionSet&) = delete;
  SessionSet& operator=(const SessionSet&) = delete;

  /// The listening socket. Real-time safe.
  int listenFd() const
  {
    return listen_fd_;
  }

  /// Accepts a waiting connection as a new session; nullptr when none waits or the set is full (the
  /// connection is then closed at once). Not real-time safe.
  template <class... Args>
  Session* accept(Args&&... args)
  {
    std::string peer;
    const int fd = acceptFrom(listen_fd_, peer);
    if (fd < 0)
    {
      return nullptr;
    }
    if (sessions_.size() >= limit_)
    {
      ::close(fd);
      logLine("%s: refused %s: %zu connections already open", channel_, peer.c_str(), limit_);
      return nullptr;
    }
    logLine("%s: %s connected", channel_, peer.c_str());
    sessions_.push_back(std::make_unique<Session>(fd, peer, std::forward<Args>(args)...));
    return sessions_.back().get();
  }

  /// Removes the sessions whose connection closed, logging why. Not real-time safe.
  void sweep()
  {
    const auto first_closed = std::stable_partition(sessions_.begin(), sessions_.end(),
                                                    [](const auto& s) { return !s->connection().closed(); });
    for (auto it = first_closed; it != sessions_.end(); ++it)
    {
      logLine("%s: %s disconnected: %s", channel_, (*it)->connection().peer().c_str(),
              (*it)->connection().closeReason().c_str());
    }
    sessions_.erase(first_closed, sessions_.end());
  }

  auto begin()
  {
    return sessions_.begin();
  }
  auto end()
  {
    return sessions_.end();
  }

private:
  const char* channel_;
  int listen_fd_;
  size_t limit_;
  std::vector<std::unique_ptr<Session>> sessions_;
};
}  // namespace kestrel_robot_sim

#endif
