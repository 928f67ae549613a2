/*
 * Listens on one address and hands out each accepted connection as a TcpSocket that owns its
 * descriptor. The listening descriptor is non-blocking, so accept() returns at once when nobody is
 * waiting.
 */
#include <kestrel_rtde_driver/comm/tcp_listener.h>
#include <kestrel_rtde_driver/exceptions.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kestrel_driver
{
namespace comm
{
TcpListener::TcpListener(const SocketAddress& address)
  : fd_(::socket(address.family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0))
{
  const int on = 1;
  // SO_REUSEADDR has to precede bind(); it lets a restarted listener take a port whose old
  // connections are still in TIME_WAIT.
  if (fd_ < 0 || setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0 ||
      bind(fd_, address.get(), address.length()) != 0 || listen(fd_, 4) != 0)
  {
    // Saved first, since close() may overwrite errno. The descriptor is closed here because the
    // destructor does not run when a constructor throws.
    const std::string reason = std::strerror(errno);
    if (fd_ >= 0)
    {
      ::close(fd_);
    }
    throw KestrelException("Could not listen on " + address.toString() + ": " + reason);
  }
}

TcpListener::~TcpListener()
{
  ::close(fd_);
}

SocketAddress TcpListener::address() const
{
  // Asks the kernel, so a listener bound to port 0 reports the port that it was really given.
  return SocketAddress::localOf(fd_);
}

TcpSocket TcpListener::accept(SocketAddress& peer) const
{
  const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0)
  {
    // An empty queue and a real failure look the same to the caller, and peer stays untouched.
    return TcpSocket();
  }
  peer = SocketAddress::peerOf(fd);
  return TcpSocket(fd);
}

int TcpListener::fd() const
{
  return fd_;
}
}  // namespace comm
}  // namespace kestrel_driver
