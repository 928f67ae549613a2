#ifndef KESTREL_ROBOT_SIM_PACKET_TYPE_H
#define KESTREL_ROBOT_SIM_PACKET_TYPE_H

#include <cstdint>

namespace kestrel_robot_sim
{
/// The type bytes of RTDE packets.
namespace packet_type
{
enum PacketType : uint8_t
{
  VERSION = 'V',
  CONTROLLER_VERSION = 'v',
  CALIBRATION = 'K',
  SETUP_OUTPUTS = 'O',
  SETUP_INPUTS = 'I',
  START = 'S',
  PAUSE = 'P',
  DATA = 'U',
  TEXT = 'M'
};
}  // namespace packet_type
}  // namespace kestrel_robot_sim

#endif
