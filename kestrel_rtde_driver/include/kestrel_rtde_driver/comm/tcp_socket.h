#ifndef KESTREL_RTDE_DRIVER_COMM_TCP_SOCKET_H
#define KESTREL_RTDE_DRIVER_COMM_TCP_SOCKET_H

#include <kestrel_rtde_driver/comm/socket_address.h>

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace kestrel_driver
{
namespace comm
{
/// Outcome of one read that does not wait.
struct ReadResult
{
  enum class Status
  {
    DATA,     ///< size bytes were read
    NOTHING,  ///< no byte is available yet
    CLOSED,   ///< the peer closed the connection
    FAILED    ///< a socket error, in error
  };
  Status status;
  size_t size;
  int error;
  /// The read took everything that had arrived (it did not fill the buffer).
  bool drained;
};

/// A connected TCP socket, closed with its owner. It never blocks: reads return what is there and every wait
/// has a bound, so a silent or stuck peer cannot hold up the caller.
class TcpSocket
{
public:
  /// No socket. Real-time safe.
  TcpSocket() = default;
  /// Takes ownership of a connected socket and makes it non-blocking, with TCP_NODELAY. Real-time safe.
  explicit TcpSocket(int fd);
  /// Closes the socket. Real-time safe.
  ~TcpSocket();
  /// Real-time safe.
  TcpSocket(TcpSocket&& other) noexcept;
  /// Real-time safe.
  TcpSocket& operator=(TcpSocket&& other) noexcept;
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  /// Connects within timeout; KestrelException "Could not connect to host:port: reason" otherwise. Not real-time
  /// safe: waits for the peer.
  static TcpSocket connect(const SocketAddress& address, std::chrono::milliseconds timeout);

  /// Sends all of data unless timeout passes first; returns the number of bytes sent, with errno telling why when
  /// short (ETIMEDOUT for the timeout, EPIPE when the peer had ended the stream). Real-time safe: allocates
  /// nothing and waits at most timeout.
  size_t sendAll(const uint8_t* data, size_t size, std::chrono::microseconds timeout) const;
  /// Reads up to capacity bytes that are already there. Real-time safe.
  ReadResult receive(uint8_t* buffer, size_t capacity) const;
  /// Copies up to capacity bytes that are already there and leaves them in the socket, for discard() to take out;
  /// the next peek or receive starts at the same byte. The kernel acknowledges bytes only once they are taken
  /// out, so a reader can answer first and pay for the acknowledgement after. Real-time safe.
  ReadResult peek(uint8_t* buffer, size_t capacity) const;
  /// Takes size bytes that a peek copied out of the socket without copying them again. Real-time safe.
  void discard(size_t size) const;
  /// Waits until a byte or the end of the stream can be read; false after timeout. Real-time safe: waits only for
  /// the peer, at most timeout.
  bool waitReadable(std::chrono::nanoseconds timeout) const;
  /// Waits until the peer has closed its side, dropping what it sends meanwhile; false after timeout. Not real-time
  /// safe: meant for a closing, it waits for the peer.
  bool awaitClose(std::chrono::milliseconds timeout) const;
  /// Ends sending: the peer reads the end of the stream once the sent bytes are through. Real-time safe.
  void shutdownSending() const;
  /// Ends both directions; a thread waiting on this socket wakes up and sees the connection closed. Real-time safe.
  void shutdown() const;

  /// Whether it holds a socket. Real-time safe.
  bool isOpen() const;
  /// The descriptor, -1 for none. Real-time safe.
  int fd() const;
  /// Its own address and its peer's. Real-time safe.
  SocketAddress localAddress() const;
  SocketAddress peerAddress() const;

private:
  /// One read that does not wait, with recv's flags.
  ReadResult read(uint8_t* buffer, size_t capacity, int flags) const;
  void close();

  int fd_ = -1;
};
}  // namespace comm
}  // namespace kestrel_driver

#endif
