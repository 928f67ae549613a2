/*
 * Cuts the byte stream of a socket into packets that start with their own length. fill() only
 * peeks, so the bytes stay in the kernel until release() discards them, at the next fill() or
 * before a wait. next() hands out views into the buffer, which hold until the following fill()
 * moves or overwrites the bytes.
 */
#include <kestrel_rtde_driver/comm/big_endian.h>
#include <kestrel_rtde_driver/rtde/packet_buffer.h>
#include <kestrel_rtde_driver/rtde/packet_type.h>

#include <cstring>

namespace kestrel_driver
{
namespace rtde_interface
{
PacketBuffer::PacketBuffer() : bytes_(2 * kMaxPacketSize)
{
}

comm::ReadResult PacketBuffer::fill(const comm::TcpSocket& socket)
{
  // Bytes that were peeked but not discarded would be peeked a second time and appear twice in the
  // buffer.
  release(socket);
  if (begin_ == end_)
  {
    begin_ = end_ = 0;
  }
  else if (bytes_.size() - end_ < kMaxPacketSize)
  {
    // The unread rest moves to the front, so that a whole packet of the largest size fits behind a
    // partial one.
    std::memmove(bytes_.data(), bytes_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  const comm::ReadResult result = socket.peek(bytes_.data() + end_, bytes_.size() - end_);
  end_ += result.size;
  unreleased_ = result.size;
  return result;
}

void PacketBuffer::release(const comm::TcpSocket& socket)
{
  if (unreleased_ > 0)
  {
    socket.discard(unreleased_);
    unreleased_ = 0;
  }
}

PacketBuffer::Next PacketBuffer::next(PacketView& packet)
{
  const size_t available = end_ - begin_;
  if (available < 2)
  {
    return Next::INCOMPLETE;
  }
  const size_t size = comm::readBigEndian<uint16_t>(bytes_.data() + begin_);
  // The length includes the header, so a smaller value cannot be a packet, and begin_ would not
  // get past the header.
  if (size < kPacketHeaderSize)
  {
    return Next::BROKEN;
  }
  if (available < size)
  {
    return Next::INCOMPLETE;
  }
  packet.type = bytes_[begin_ + 2];
  packet.payload = bytes_.data() + begin_ + kPacketHeaderSize;
  packet.size = size - kPacketHeaderSize;
  begin_ += size;
  return Next::PACKET;
}
}  // namespace rtde_interface
}  // namespace kestrel_driver
