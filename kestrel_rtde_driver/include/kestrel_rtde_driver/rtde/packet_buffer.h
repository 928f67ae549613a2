#ifndef KESTREL_RTDE_DRIVER_RTDE_PACKET_BUFFER_H
#define KESTREL_RTDE_DRIVER_RTDE_PACKET_BUFFER_H

#include <kestrel_rtde_driver/comm/tcp_socket.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrel_driver
{
namespace rtde_interface
{
/// One packet inside a PacketBuffer; valid until the buffer is filled again.
struct PacketView
{
  uint8_t type;
  const uint8_t* payload;
  size_t size;
};

/// Collects the bytes of an RTDE stream and cuts them into packets. It holds room for two whole packets, so a
/// fill always has space once the packets before have been taken; it allocates only when constructed. A fill
/// leaves what it read in the socket until release(), which lets the reader answer a sample before the kernel
/// sends the acknowledgement of the stream (which flows one way, so no answer carries it).
class PacketBuffer
{
public:
  /// What next() found.
  enum class Next
  {
    PACKET,      ///< a whole packet, in the argument
    INCOMPLETE,  ///< more bytes are needed
    BROKEN       ///< a size below the header: the framing is lost
  };

  /// Not real-time safe: allocates its room.
  PacketBuffer();

  /// Releases the last fill, then reads what the socket has; take every whole packet with next() before filling
  /// again. Every read of the socket goes through this buffer. Real-time safe.
  comm::ReadResult fill(const comm::TcpSocket& socket);
  /// Takes the bytes of the last fill out of the socket, which sends their acknowledgement; at once when nothing
  /// is left there. Real-time safe.
  void release(const comm::TcpSocket& socket);
  /// Takes the next whole packet. Real-time safe.
  Next next(PacketView& packet);

private:
  std::vector<uint8_t> bytes_;
  size_t begin_ = 0;
  size_t end_ = 0;
  /// Bytes of the last fill that are still in the socket.
  size_t unreleased_ = 0;
};
}  // namespace rtde_interface
}  // namespace kestrel_driver

#endif
