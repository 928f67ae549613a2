/*
 * Wraps IPv4 TCP sockets for an event loop: listening, accepting and connecting yield
 * non-blocking, close-on-exec descriptors that the caller owns. A connection begun by
 * connectFrom() may still be pending when it returns; connectResult() later tells how it ended.
 */
#include <kestrel_robot_sim/sockets.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace kestrel_robot_sim
{
namespace
{
sockaddr_in socketAddress(const std::string& address, uint16_t port)
{
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
  return sa;
}

/// A new non-blocking TCP socket without Nagle delay (samples and frames are small and due at once).
int tcpSocket()
{
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const int one = 1;
  if (fd >= 0)
  {
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  }
  return fd;
}
}  // namespace

std::string errorText(int error_number)
{
  char buffer[128];
  // The GNU form may return a fixed string and leave buffer untouched, so the returned pointer is
  // what counts.
  return strerror_r(error_number, buffer, sizeof(buffer));
}

int listenOn(const std::string& address, uint16_t port)
{
  const int fd = tcpSocket();
  const int one = 1;
  const sockaddr_in sa = socketAddress(address, port);
  // The chain stops at the first failure, so errno belongs to that call. SO_REUSEADDR lets a
  // restart bind while old connections of the port are still in TIME_WAIT.
  if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)) != 0 ||
      bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) != 0 || listen(fd, 16) != 0)
  {
    // Saved first, because close() may overwrite errno.
    const int error = errno;
    if (fd >= 0)
    {
      close(fd);
    }
    throw std::system_error(error, std::generic_category(),
                            "cannot listen on " + address + ":" + std::to_string(port));
  }
  return fd;
}

int acceptFrom(int listen_fd, std::string& peer)
{
  sockaddr_in sa{};
  socklen_t length = sizeof(sa);
  // On Linux an accepted socket does not inherit the listener's non-blocking flag, so it is asked
  // for here.
  const int fd = accept4(listen_fd, reinterpret_cast<sockaddr*>(&sa), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0)
  {
    // Also the result when no connection is waiting; peer is then left unchanged.
    return -1;
  }
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  char text[INET_ADDRSTRLEN] = "?";
  inet_ntop(AF_INET, &sa.sin_addr, text, sizeof(text));
  peer = std::string(text) + ":" + std::to_string(ntohs(sa.sin_port));
  return fd;
}

int connectFrom(const std::string& local_address, const std::string& host, uint16_t port, std::string& error)
{
  const int fd = tcpSocket();
  // Port 0 lets the system choose one; the bind is there to fix the source address.
  const sockaddr_in local = socketAddress(local_address, 0);
  const sockaddr_in remote = socketAddress(host, port);
  // A non-blocking connect normally reports EINPROGRESS, which counts as success here.
  if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) == 0 &&
      (connect(fd, reinterpret_cast<const sockaddr*>(&remote), sizeof(remote)) == 0 || errno == EINPROGRESS))
  {
    return fd;
  }
  error = errorText(errno);
  if (fd >= 0)
  {
    close(fd);
  }
  return -1;
}

std::string connectResult(int fd)
{
  int error = 0;
  socklen_t length = sizeof(error);
  // Reading SO_ERROR also clears it, so a second call would no longer show the same failure.
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
  {
    error = errno;
  }
  return error == 0 ? "" : errorText(error);
}
}  // namespace kestrel_robot_sim
