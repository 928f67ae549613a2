/*
 * Buffers both directions of a socket. Errors and the peer's close only record a reason; the
 * descriptor stays open until destruction, so owners can still read the remaining input and the
 * reason.
 */
#include <kestrel_robot_sim/connection.h>
#include <kestrel_robot_sim/sockets.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kestrel_robot_sim
{
Connection::Connection(int fd, std::string peer, size_t max_output)
  : fd_(fd), peer_(std::move(peer)), max_output_(max_output)
{
  output_.reserve(std::min<size_t>(max_output, 65536));
}

Connection::~Connection()
{
  if (fd_ >= 0)
  {
    ::close(fd_);
  }
}

bool Connection::receive(size_t max_input)
{
  char chunk[16384];
  // The inner min prevents unsigned wrap-around: with a bound of 100 and 120 bytes held, room is
  // 0.
  const size_t room = std::min(sizeof(chunk), max_input - std::min(max_input, input_.size()));
  // A zero-length recv could return 0 and be mistaken for the peer closing.
  if (closed() || room == 0)
  {
    return !closed();
  }
  const ssize_t n = recv(fd_, chunk, room, 0);
  if (n > 0)
  {
    input_.append(chunk, static_cast<size_t>(n));
  }
  else if (n == 0)
  {
    peer_closed_ = true;
    close("closed by the peer");
  }
  else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
  {
    close(errorText(errno));
  }
  return !closed();
}

bool Connection::send(const void* data, size_t size)
{
  // Data is queued whole or refused whole; a refusal leaves the connection open.
  if (closed() || output_.size() + size > max_output_)
  {
    return false;
  }
  const auto* bytes = static_cast<const uint8_t*>(data);
  output_.insert(output_.end(), bytes, bytes + size);
  return flush();
}

bool Connection::sendIfIdle(const void* data, size_t size)
{
  return flush() && output_.empty() && send(data, size);
}

bool Connection::flush()
{
  while (!closed() && !output_.empty())
  {
    // MSG_NOSIGNAL turns a write to a broken connection into an error instead of a SIGPIPE.
    const ssize_t n = ::send(fd_, output_.data(), output_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0)
    {
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
      {
        close(errorText(errno));
      }
      break;
    }
    // After a partial write the unsent tail stays queued for the next flush.
    output_.erase(output_.begin(), output_.begin() + n);
  }
  return !closed();
}

short Connection::pollEvents() const
{
  return static_cast<short>(POLLIN | (output_.empty() ? 0 : POLLOUT));
}

void Connection::close(const std::string& reason)
{
  // The first reason is kept; later calls change nothing.
  if (!closed())
  {
    close_reason_ = reason.empty() ? "closed" : reason;
  }
}

void Connection::resetOnClose()
{
  // Linger enabled with zero seconds makes closing reset the TCP connection and discard unsent
  // data.
  const linger abort{ 1, 0 };
  if (fd_ >= 0)
  {
    setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
  }
}
}  // namespace kestrel_robot_sim
