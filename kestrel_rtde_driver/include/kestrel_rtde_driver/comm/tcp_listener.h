#ifndef KESTREL_RTDE_DRIVER_COMM_TCP_LISTENER_H
#define KESTREL_RTDE_DRIVER_COMM_TCP_LISTENER_H

#include <kestrel_rtde_driver/comm/socket_address.h>
#include <kestrel_rtde_driver/comm/tcp_socket.h>

namespace kestrel_driver
{
namespace comm
{
/// A listening TCP socket that never blocks on accept.
class TcpListener
{
public:
  /// Listens on address; port 0 lets the OS choose. KestrelException naming the address when that fails. Not
  /// real-time safe.
  explicit TcpListener(const SocketAddress& address);
  /// Stops listening. Real-time safe.
  ~TcpListener();
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  /// The address listened on, with the port in use. Real-time safe.
  SocketAddress address() const;
  /// A pending connection and its peer, or a closed socket when none is waiting. Real-time safe.
  TcpSocket accept(SocketAddress& peer) const;
  /// The descriptor. Real-time safe.
  int fd() const;

private:
  int fd_;
};
}  // namespace comm
}  // namespace kestrel_driver

#endif
