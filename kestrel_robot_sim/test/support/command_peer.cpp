/*
 * Plays the listening side of the command channel over plain TCP sockets. The constructor opens
 * the listening socket and records its port, accept then takes one connection at a time, and the
 * send methods and closedByRobot work on that connection. So accept has to succeed before any of
 * them is of use. A new connection replaces the one before it.
 */
#include "command_peer.h"
#include "rtde_client.h"

#include <kestrel_robot_sim/launcher/socket_io.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>

namespace probe
{
using namespace kestrel_robot_sim::launcher;

CommandPeer::CommandPeer(const std::string& address)
{
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
  listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  bind(listen_fd_, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa));
  listen(listen_fd_, 4);
  // The zeroed sa made bind ask for port 0, for which the kernel chooses a free port; getsockname
  // reads that choice back.
  socklen_t length = sizeof(sa);
  getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&sa), &length);
  port_ = ntohs(sa.sin_port);
}

CommandPeer::~CommandPeer()
{
  closeConnection();
  close(listen_fd_);
}

std::string CommandPeer::accept(int timeout_ms)
{
  if (!waitReadable(listen_fd_, timeout_ms))
  {
    return "";
  }
  sockaddr_in sa{};
  socklen_t length = sizeof(sa);
  // Reached only once a new connection is waiting, so a time-out leaves the previous one open.
  closeConnection();
  fd_ = ::accept(listen_fd_, reinterpret_cast<sockaddr*>(&sa), &length);
  char text[INET_ADDRSTRLEN] = "";
  inet_ntop(AF_INET, &sa.sin_addr, text, sizeof(text));
  return fd_ >= 0 ? text : "";
}

bool CommandPeer::sendFrame(int32_t watchdog_ms, const std::array<double, 6>& q, int32_t mode)
{
  Bytes frame;
  frame.i32(watchdog_ms);
  for (const double v : q)
  {
    // Rounds to the nearest integer instead of cutting off: -1.5 rad goes out as -1500000.
    frame.i32(static_cast<int32_t>(std::lround(v * 1e6)));
  }
  frame.i32(mode);
  return writeAll(fd_, frame.data().data(), frame.data().size());
}

bool CommandPeer::sendRaw(const std::string& bytes)
{
  return writeAll(fd_, bytes.data(), bytes.size());
}

bool CommandPeer::closedByRobot(int timeout_ms)
{
  return closedByPeer(fd_, timeout_ms);
}

void CommandPeer::closeConnection()
{
  if (fd_ >= 0)
  {
    close(fd_);
    fd_ = -1;
  }
}
}  // namespace probe
