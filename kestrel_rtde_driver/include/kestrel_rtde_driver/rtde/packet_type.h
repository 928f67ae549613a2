#ifndef KESTREL_RTDE_DRIVER_RTDE_PACKET_TYPE_H
#define KESTREL_RTDE_DRIVER_RTDE_PACKET_TYPE_H

#include <cstddef>
#include <cstdint>

namespace kestrel_driver
{
namespace rtde_interface
{
/// The type byte of an RTDE packet.
enum class PacketType : uint8_t
{
  PROTOCOL_VERSION = 'V',
  CONTROLLER_VERSION = 'v',
  CALIBRATION = 'K',
  SETUP_OUTPUTS = 'O',
  SETUP_INPUTS = 'I',
  START = 'S',
  DATA_PACKAGE = 'U',
  TEXT_MESSAGE = 'M'
};

/// Bytes of the packet header: uint16 size, uint8 type.
constexpr size_t kPacketHeaderSize = 3;
/// The largest packet that the uint16 size can describe.
constexpr size_t kMaxPacketSize = 65535;
}  // namespace rtde_interface
}  // namespace kestrel_driver

#endif
