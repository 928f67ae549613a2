#ifndef KESTREL_RTDE_DRIVER_COMM_SOCKET_ADDRESS_H
#define KESTREL_RTDE_DRIVER_COMM_SOCKET_ADDRESS_H

#include <sys/socket.h>

#include <cstdint>
#include <string>

namespace kestrel_driver
{
namespace comm
{
/// An IPv4 or IPv6 address with a port.
class SocketAddress
{
public:
  SocketAddress();

  /// The address that host (a name or a numeric address) resolves to, IPv4 before IPv6; KestrelException
  /// naming host otherwise.
  static SocketAddress resolve(const std::string& host, uint16_t port);
  /// The local address of a socket.
  static SocketAddress localOf(int fd);
  /// The peer address of a connected socket.
  static SocketAddress peerOf(int fd);

  /// The same host with another port.
  SocketAddress withPort(uint16_t port) const;
  /// True when both name the same host, whatever the ports.
  bool sameHost(const SocketAddress& other) const;

  /// The host in numeric form.
  std::string host() const;
  uint16_t port() const;
  /// "host:port", or "[host]:port" for IPv6.
  std::string toString() const;

  const sockaddr* get() const;
  socklen_t length() const;
  int family() const;

private:
  /// The address that get_name (getsockname or getpeername) gives for fd; empty when it fails.
  static SocketAddress of(int fd, int (*get_name)(int, sockaddr*, socklen_t*));

  sockaddr_storage storage_;
  socklen_t length_;
};
}  // namespace comm
}  // namespace kestrel_driver

#endif
