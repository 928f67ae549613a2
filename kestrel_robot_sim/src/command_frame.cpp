/*
 * Decodes a command frame, whose buffer must hold kCommandFrameSize bytes, by reading its
 * big-endian fields in wire order.
 */
#include <kestrel_robot_sim/command_frame.h>
#include <kestrel_robot_sim/wire.h>

namespace kestrel_robot_sim
{
CommandFrame decodeCommandFrame(const uint8_t* bytes)
{
  WireReader in(bytes, kCommandFrameSize);
  CommandFrame frame{};
  in.get(frame.watchdog_ms);
  for (int32_t& p : frame.values)
  {
    in.get(p);
  }
  in.get(frame.mode);
  return frame;
}

Joints frameValues(const CommandFrame& frame)
{
  Joints q{};
  for (size_t i = 0; i < kJointCount; ++i)
  {
    // The wire carries millionths: 1570796 becomes 1.570796.
    q[i] = frame.values[i] * 1e-6;
  }
  return q;
}
}  // namespace kestrel_robot_sim
