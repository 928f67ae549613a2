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
  /// No address. Real-time safe.
  SocketAddress();

  /// The address that host (a name or a numeric address) resolves to, IPv4 before IPv6; KestrelException
  /// naming host otherwise. Not real-time safe: may ask a name server.
  static SocketAddress resolve(const std::string& host, uint16_t port);
  /// The local address of a socket. Real-time safe.
  static SocketAddress localOf(int fd);
  /// The peer address of a connected socket. Real-time safe.
  static SocketAddress peerOf(int fd);

  /// The same host with another port. Real-time safe.
  SocketAddress withPort(uint16_t port) const;
  /// True when both name the same host, whatever the ports. Real-time safe.
  bool sameHost(const SocketAddress& other) const;

  /// The host in numeric form. Not real-time safe: allocates.
  std::string host() const;
  /// Real-time safe.
  uint16_t port() const;
  /// "host:port", or "[host]:port" for IPv6. Not real-time safe: allocates.
  std::string toString() const;

  /// The address for the socket calls, its length and family. Real-time safe.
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
