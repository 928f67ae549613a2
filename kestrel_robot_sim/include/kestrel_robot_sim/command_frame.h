#ifndef KESTREL_ROBOT_SIM_COMMAND_FRAME_H
#define KESTREL_ROBOT_SIM_COMMAND_FRAME_H

#include <kestrel_robot_sim/arm.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace kestrel_robot_sim
{
/// Bytes of one frame on the command channel: eight big-endian int32.
constexpr size_t kCommandFrameSize = 32;

/// What a frame asks of the program.
enum class CommandMode : int32_t
{
  END = -1,            ///< end the program
  IDLE = 0,            ///< keep-alive, values ignored
  FOLLOW = 1,          ///< follow the positions
  FOLLOW_VELOCITY = 2  ///< follow the joint velocities
};

/// One frame, driver to robot.
struct CommandFrame
{
  int32_t watchdog_ms;                          ///< the next frame is due within this time
  std::array<int32_t, kJointCount> values;      ///< joint targets in micro-radians, or micro-radians per second
  int32_t mode;                                 ///< a CommandMode, unchecked
};

/// Reads a frame from kCommandFrameSize bytes. Real-time safe.
CommandFrame decodeCommandFrame(const uint8_t* bytes);

/// The frame's values in radians (positions) or radians per second (velocities). Real-time safe.
Joints frameValues(const CommandFrame& frame);
}  // namespace kestrel_robot_sim

#endif
