// The packet buffer on a real TCP connection: a fill leaves its bytes in the socket until they are released, so
// every byte must come out exactly once, whatever the cuts between fills, releases and the buffer's room.
#include <kestrel_rtde_driver/comm/big_endian.h>
#include <kestrel_rtde_driver/comm/tcp_listener.h>
#include <kestrel_rtde_driver/rtde/packet_buffer.h>
#include <kestrel_rtde_driver/rtde/packet_type.h>

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

using namespace kestrel_driver;
using rtde_interface::PacketBuffer;
using rtde_interface::PacketView;

namespace
{
struct Connection
{
  Connection()
    : listener(comm::SocketAddress::resolve("127.0.31.1", 0))
    , reader(comm::TcpSocket::connect(listener.address(), std::chrono::seconds(5)))
    , writer(listener.accept(peer))
  {
  }
  comm::TcpListener listener;
  comm::SocketAddress peer;
  comm::TcpSocket reader;
  comm::TcpSocket writer;
};

/// Packets of growing sizes whose payload bytes count on from packet to packet, ending with one of the largest
/// size, more bytes in all than the buffer holds.
std::vector<uint8_t> numberedPackets()
{
  std::vector<uint8_t> stream;
  uint8_t counter = 0;
  for (size_t size = rtde_interface::kPacketHeaderSize; stream.size() < 3 * rtde_interface::kMaxPacketSize;
       size = size * 3 + 1)
  {
    const size_t packet = std::min(size, rtde_interface::kMaxPacketSize);
    const size_t at = stream.size();
    stream.resize(at + packet);
    comm::writeBigEndian(static_cast<uint16_t>(packet), stream.data() + at);
    stream[at + 2] = 'U';
    for (size_t i = rtde_interface::kPacketHeaderSize; i < packet; ++i)
    {
      stream[at + i] = counter++;
    }
  }
  return stream;
}

/// Reads packets until the stream ends: in every other round as a loop that answers a sample, releases and waits;
/// in the others it fills at once, which releases the bytes of the fill before.
std::vector<uint8_t> payloadsRead(Connection& c)
{
  PacketBuffer buffer;
  std::vector<uint8_t> payloads;
  for (size_t round = 0;; ++round)
  {
    PacketView packet;
    while (buffer.next(packet) == PacketBuffer::Next::PACKET)
    {
      EXPECT_EQ('U', packet.type);
      payloads.insert(payloads.end(), packet.payload, packet.payload + packet.size);
    }
    if (round % 2 == 0)
    {
      buffer.release(c.reader);
      if (!c.reader.waitReadable(std::chrono::seconds(5)))
      {
        ADD_FAILURE() << "the stream stopped before its end";
        return payloads;
      }
    }
    const comm::ReadResult read = buffer.fill(c.reader);
    if (read.status == comm::ReadResult::Status::CLOSED || read.status == comm::ReadResult::Status::FAILED)
    {
      EXPECT_EQ(comm::ReadResult::Status::CLOSED, read.status);
      return payloads;
    }
  }
}
}  // namespace

TEST(PacketBuffer, takesEveryByteOnceWhateverTheCutsBetweenFillsAndReleases)
{
  const std::vector<uint8_t> stream = numberedPackets();
  std::vector<uint8_t> expected;
  for (size_t at = 0; at < stream.size();)
  {
    const size_t size = comm::readBigEndian<uint16_t>(stream.data() + at);
    const auto packet = stream.begin() + static_cast<std::ptrdiff_t>(at);
    expected.insert(expected.end(), packet + rtde_interface::kPacketHeaderSize, packet + size);
    at += size;
  }
  // Cut into pieces of odd sizes, some sent at once and some after a pause, so that fills end anywhere.
  for (const size_t piece : { size_t{ 7 }, size_t{ 977 }, size_t{ 70001 } })
  {
    SCOPED_TRACE("pieces of " + std::to_string(piece) + " bytes");
    Connection c;
    std::thread robot([&] {
      for (size_t at = 0; at < stream.size(); at += piece)
      {
        const size_t size = std::min(piece, stream.size() - at);
        ASSERT_EQ(size, c.writer.sendAll(stream.data() + at, size, std::chrono::seconds(5)));
        if ((at / piece) % 256 == 0)
        {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }
      c.writer.shutdownSending();
    });
    const std::vector<uint8_t> payloads = payloadsRead(c);
    robot.join();
    EXPECT_TRUE(payloads == expected) << payloads.size() << " payload bytes read of " << expected.size();
  }
}

TEST(PacketBuffer, releaseTakesTheFilledBytesOutOfTheSocket)
{
  Connection c;
  const uint8_t packet[] = { 0, 4, 'U', 7 };
  ASSERT_EQ(sizeof(packet), c.writer.sendAll(packet, sizeof(packet), std::chrono::seconds(1)));
  ASSERT_TRUE(c.reader.waitReadable(std::chrono::seconds(5)));
  PacketBuffer buffer;
  ASSERT_EQ(comm::ReadResult::Status::DATA, buffer.fill(c.reader).status);
  buffer.release(c.reader);
  uint8_t left[8];
  EXPECT_EQ(comm::ReadResult::Status::NOTHING, c.reader.receive(left, sizeof(left)).status);
  PacketView view;
  ASSERT_EQ(PacketBuffer::Next::PACKET, buffer.next(view));
  EXPECT_EQ(7, view.payload[0]);
}
