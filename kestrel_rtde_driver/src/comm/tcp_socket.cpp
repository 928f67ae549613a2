/*
 * Owns a TCP descriptor and gives it reads that never wait, and connects, sends and waits bounded
 * by a deadline. The blocking steps go through waitFor(), which also watches a process-side
 * interrupt descriptor, so an interrupt ends them early. Reads share one loop that turns the
 * result of recv() into a ReadResult; peek() leaves the bytes in the kernel, and discard() takes
 * them out later.
 */
#include <kestrel_rtde_driver/comm/tcp_socket.h>
#include <kestrel_rtde_driver/comm/wait_interrupt.h>
#include <kestrel_rtde_driver/exceptions.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace kestrel_driver
{
namespace comm
{
namespace
{
using Clock = std::chrono::steady_clock;

/// Waits for events on fd until deadline; true when one of them came, false at the deadline or at once when
/// waits are interrupted.
bool waitFor(const int fd, const short events, const Clock::time_point deadline)
{
  // Signals and wake-ups of the interrupt descriptor lead back here, where the time left is worked
  // out anew, so they do not extend the deadline. A deadline already reached returns false without
  // polling.
  for (;;)
  {
    if (waitsInterrupted())
    {
      return false;
    }
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
    if (left.count() <= 0)
    {
      return false;
    }
    // Splits the nanoseconds for ppoll(): 1500000000 becomes 1 s and 500000000 ns.
    const timespec timeout{ static_cast<time_t>(left.count() / 1000000000), static_cast<long>(left.count() % 1000000000) };
    pollfd entries[2] = { { fd, events, 0 }, { waitInterruptFd(), POLLIN, 0 } };
    const int ready = ppoll(entries, 2, &timeout, nullptr);
    // Any revents bit counts, including POLLERR and POLLHUP, which poll reports unasked. True
    // therefore means that the next call on fd will not wait, not that it will succeed.
    if (ready > 0 && entries[0].revents != 0)
    {
      return true;
    }
    if (ready < 0 && errno != EINTR)
    {
      return false;
    }
  }
}

std::string connectError(const SocketAddress& address, const std::string& reason)
{
  return "Could not connect to " + address.toString() + ": " + reason;
}
}  // namespace

TcpSocket::TcpSocket(const int fd) : fd_(fd)
{
  // Non-blocking mode is what makes connect() return EINPROGRESS instead of waiting in the kernel.
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  const int on = 1;
  // Turns off Nagle's algorithm, so a small packet leaves without waiting for the acknowledgement
  // of earlier data.
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}

TcpSocket::~TcpSocket()
{
  close();
}

TcpSocket::TcpSocket(TcpSocket&& other) noexcept : fd_(other.fd_)
{
  // Leaves other without a descriptor, so that only one of the two closes it.
  other.fd_ = -1;
}

TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept
{
  if (this != &other)
  {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

TcpSocket TcpSocket::connect(const SocketAddress& address, const std::chrono::milliseconds timeout)
{
  const int fd = ::socket(address.family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
  {
    throw KestrelException(connectError(address, std::strerror(errno)));
  }
  // Takes ownership before anything can throw, so each error path below closes fd.
  TcpSocket socket(fd);
  if (::connect(fd, address.get(), address.length()) != 0)
  {
    if (errno != EINPROGRESS)
    {
      throw KestrelException(connectError(address, std::strerror(errno)));
    }
    if (!waitFor(fd, POLLOUT, Clock::now() + timeout))
    {
      if (waitsInterrupted())
      {
        throw WaitInterrupted("Interrupted while connecting to " + address.toString());
      }
      throw KestrelException(connectError(address, "timed out after " + std::to_string(timeout.count()) + " ms"));
    }
    // Writability only says that the attempt has ended; SO_ERROR tells whether it succeeded.
    int error = 0;
    socklen_t length = sizeof(error);
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
    if (error != 0)
    {
      throw KestrelException(connectError(address, std::strerror(error)));
    }
  }
  return socket;
}

// Returns the bytes handed to the kernel; fewer than size means failure, with part of the data
// possibly already sent. The deadline covers the whole transfer, not each send().
size_t TcpSocket::sendAll(const uint8_t* data, const size_t size, const std::chrono::microseconds timeout) const
{
  const Clock::time_point deadline = Clock::now() + timeout;
  size_t sent = 0;
  while (sent < size)
  {
    // MSG_NOSIGNAL turns a broken connection into an EPIPE error instead of a SIGPIPE, which would
    // end the process by default.
    const ssize_t result = ::send(fd_, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (result > 0)
    {
      sent += static_cast<size_t>(result);
    }
    else if (result < 0 && errno == EINTR)
    {
      continue;
    }
    else if (result == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
    {
      break;
    }
    else if (!waitFor(fd_, POLLOUT, deadline))
    {
      // An interrupted wait is reported as ETIMEDOUT as well.
      errno = ETIMEDOUT;
      break;
    }
  }
  return sent;
}

ReadResult TcpSocket::receive(uint8_t* buffer, const size_t capacity) const
{
  return read(buffer, capacity, 0);
}

ReadResult TcpSocket::peek(uint8_t* buffer, const size_t capacity) const
{
  return read(buffer, capacity, MSG_PEEK);
}

void TcpSocket::discard(const size_t size) const
{
  // MSG_TRUNC on a TCP socket drops the bytes without copying them. A failure shows in the next read.
  while (::recv(fd_, nullptr, size, MSG_DONTWAIT | MSG_TRUNC) < 0 && errno == EINTR)
  {
  }
}

// Common to receive() and peek(). The capacity must be above 0, because recv() with no room
// returns 0, which is taken here as the peer's close.
ReadResult TcpSocket::read(uint8_t* buffer, const size_t capacity, const int flags) const
{
  for (;;)
  {
    const ssize_t result = ::recv(fd_, buffer, capacity, MSG_DONTWAIT | flags);
    if (result > 0)
    {
      // The last value says whether the read got all that was waiting: 100 bytes into room for
      // 4096 gives true, a full 4096 gives false, as more may follow.
      return { ReadResult::Status::DATA, static_cast<size_t>(result), 0, static_cast<size_t>(result) < capacity };
    }
    if (result == 0)
    {
      return { ReadResult::Status::CLOSED, 0, 0, true };
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK)
    {
      return { ReadResult::Status::NOTHING, 0, 0, true };
    }
    if (errno != EINTR)
    {
      return { ReadResult::Status::FAILED, 0, errno, true };
    }
  }
}

bool TcpSocket::waitReadable(const std::chrono::nanoseconds timeout) const
{
  return waitFor(fd_, POLLIN, Clock::now() + timeout);
}

// Throws away what still arrives until the peer closes. A failed connection counts as closed too;
// false means that the deadline passed or waits were interrupted.
bool TcpSocket::awaitClose(const std::chrono::milliseconds timeout) const
{
  uint8_t discard[256];
  const Clock::time_point deadline = Clock::now() + timeout;
  while (waitFor(fd_, POLLIN, deadline))
  {
    const ReadResult result = receive(discard, sizeof(discard));
    if (result.status == ReadResult::Status::CLOSED || result.status == ReadResult::Status::FAILED)
    {
      return true;
    }
  }
  return false;
}

// Ends only the sending direction, so data from the peer can still be read, for instance by
// awaitClose().
void TcpSocket::shutdownSending() const
{
  ::shutdown(fd_, SHUT_WR);
}

// Ends both directions but keeps the descriptor, so its number cannot be reused while another
// thread still uses it; a poll on it wakes up.
void TcpSocket::shutdown() const
{
  ::shutdown(fd_, SHUT_RDWR);
}

bool TcpSocket::isOpen() const
{
  return fd_ >= 0;
}

int TcpSocket::fd() const
{
  return fd_;
}

SocketAddress TcpSocket::localAddress() const
{
  return SocketAddress::localOf(fd_);
}

SocketAddress TcpSocket::peerAddress() const
{
  return SocketAddress::peerOf(fd_);
}

void TcpSocket::close()
{
  if (fd_ >= 0)
  {
    ::close(fd_);
    // Makes a second close() do nothing, so that it cannot hit a descriptor that has since been
    // given the same number.
    fd_ = -1;
  }
}
}  // namespace comm
}  // namespace kestrel_driver
