#ifndef KESTREL_ROBOT_SIM_CONNECTION_H
#define KESTREL_ROBOT_SIM_CONNECTION_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrel_robot_sim
{
/// A non-blocking socket with bounded input and output buffers. Owns the descriptor. Sending never blocks:
/// what the socket does not take waits in the output buffer, up to its bound.
class Connection
{
public:
  /// Takes over fd. Up to 64 KiB of output buffer is reserved up front, so that sending a packet of that size
  /// at a time allocates nothing. Not real-time safe.
  Connection(int fd, std::string peer, size_t max_output);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  /// The descriptor, -1 once closed. Real-time safe.
  int fd() const
  {
    return fd_;
  }
  /// The peer as "address:port". Real-time safe.
  const std::string& peer() const
  {
    return peer_;
  }

  /// Reads what the socket holds into input(), keeping input() at most max_input bytes; false (and closed())
  /// at end of stream or on an error. Not real-time safe.
  bool receive(size_t max_input);
  /// Bytes received and not consumed yet. Real-time safe.
  std::string& input()
  {
    return input_;
  }

  /// Queues bytes behind any waiting ones and sends what the socket takes; false when they would overflow the
  /// output buffer (nothing queued) or the connection failed. Real-time safe within the reserved
  /// buffer.
  bool send(const void* data, size_t size);
  /// As send(), but only when nothing waits from before; false (nothing sent) otherwise. Real-time safe within
  /// the reserved buffer.
  bool sendIfIdle(const void* data, size_t size);
  /// Sends waiting bytes; false when the connection failed. Real-time safe.
  bool flush();
  /// The poll events to wait for: input, and output while bytes wait. Real-time safe.
  short pollEvents() const;

  /// Marks the connection for closing with a reason; the owner closes it at its next sweep. Not real-time safe.
  void close(const std::string& reason);
  /// Makes the coming close reset the connection, as a broken link shows itself to the peer, rather than end the
  /// stream. Real-time safe.
  void resetOnClose();
  /// True once closing was asked for or the connection failed. Real-time safe.
  bool closed() const
  {
    return !close_reason_.empty();
  }
  /// True when the peer ended its side of the stream. Real-time safe.
  bool peerClosed() const
  {
    return peer_closed_;
  }
  /// Why the connection closes. Real-time safe.
  const std::string& closeReason() const
  {
    return close_reason_;
  }

private:
  int fd_;
  std::string peer_;
  size_t max_output_;
  std::string input_;
  std::vector<uint8_t> output_;
  std::string close_reason_;
  bool peer_closed_ = false;
  /// resetOnClose was asked for.
  bool reset_on_close_ = false;
};
}  // namespace kestrel_robot_sim

#endif
