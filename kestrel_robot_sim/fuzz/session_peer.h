#ifndef KESTREL_ROBOT_SIM_FUZZ_SESSION_PEER_H
#define KESTREL_ROBOT_SIM_FUZZ_SESSION_PEER_H

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace kestrel_robot_sim
{
/// The client's end of a socket pair whose other end a session owns.
class SessionPeer
{
public:
  SessionPeer()
  {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds_) != 0)
    {
      std::abort();
    }
  }
  ~SessionPeer()
  {
    close(fds_[1]);
  }
  SessionPeer(const SessionPeer&) = delete;
  SessionPeer& operator=(const SessionPeer&) = delete;

  /// The session's end; the session closes it.
  int sessionFd() const
  {
    return fds_[0];
  }

  /// Sends the input to session as a client would, in what pieces the socket takes, then ends the stream; calls
  /// step() between the session's turns. Returns everything that the session sent.
  template <class Session, class Step>
  std::string exchange(Session& session, const uint8_t* data, size_t size, Step step)
  {
    std::string received;
    bool ended = false;
    while (!session.connection().closed())
    {
      const ssize_t sent = size > 0 ? send(fds_[1], data, size, MSG_NOSIGNAL) : 0;
      if (sent > 0)
      {
        data += sent;
        size -= static_cast<size_t>(sent);
      }
      if (size == 0 && !ended)
      {
        shutdown(fds_[1], SHUT_WR);
        ended = true;
      }
      session.onEvent(POLLIN | POLLOUT);
      step();
      char chunk[65536];
      for (ssize_t n; (n = recv(fds_[1], chunk, sizeof(chunk), 0)) > 0;)
      {
        received.append(chunk, static_cast<size_t>(n));
      }
    }
    return received;
  }

private:
  int fds_[2];
};
}  // namespace kestrel_robot_sim

#endif
