/*
 * Wraps blocking IPv4 sockets with time limits for the launcher. Waits are measured against a
 * monotonic deadline, which is turned into the remaining milliseconds before each poll, so
 * repeated partial reads share one limit. Failures are returned as values, without the cause.
 */
#include <kestrel_robot_sim/launcher/socket_io.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ctime>
#include <thread>

namespace kestrel_robot_sim
{
namespace launcher
{
double nowMs()
{
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

int connectTcp(const std::string& address, uint16_t port, int timeout_ms)
{
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
  const double deadline = nowMs() + timeout_ms;
  while (true)
  {
    // Each try needs a new socket, as one whose connect failed cannot be relied on for another.
    // The deadline is checked after the try, so even a timeout of 0 makes one.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) == 0)
    {
      const int one = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
      return fd;
    }
    close(fd);
    if (nowMs() > deadline)
    {
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool waitReadable(int fd, int timeout_ms)
{
  pollfd p{ fd, POLLIN, 0 };
  // poll also returns 1 on a hangup or error; the recv that follows then reports it.
  return poll(&p, 1, timeout_ms) == 1;
}

bool readExact(int fd, void* data, size_t size, int timeout_ms)
{
  auto* bytes = static_cast<uint8_t*>(data);
  const double deadline = nowMs() + timeout_ms;
  size_t got = 0;
  while (got < size)
  {
    // The cast drops fractions, so less than 1 ms left counts as expired.
    const int left = static_cast<int>(deadline - nowMs());
    if (left <= 0 || !waitReadable(fd, left))
    {
      return false;
    }
    const ssize_t n = recv(fd, bytes + got, size - got, 0);
    if (n <= 0)
    {
      return false;
    }
    got += static_cast<size_t>(n);
  }
  return true;
}

bool writeAll(int fd, const void* data, size_t size)
{
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t sent = 0;
  while (sent < size)
  {
    // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE. send may take
    // only part, hence the loop.
    const ssize_t n = send(fd, bytes + sent, size - sent, MSG_NOSIGNAL);
    if (n <= 0)
    {
      return false;
    }
    sent += static_cast<size_t>(n);
  }
  return true;
}

bool closedByPeer(int fd, int timeout_ms)
{
  const double deadline = nowMs() + timeout_ms;
  char buffer[4096];
  while (true)
  {
    const int left = static_cast<int>(deadline - nowMs());
    if (left <= 0 || !waitReadable(fd, left))
    {
      return false;
    }
    // Pending data is read and discarded, since the end of the stream only shows after it.
    if (recv(fd, buffer, sizeof(buffer), 0) <= 0)
    {
      return true;
    }
  }
}
}  // namespace launcher
}  // namespace kestrel_robot_sim
