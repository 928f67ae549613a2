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
  END = -1,   ///< end the program
  IDLE = 0,   ///< keep-alive, positions ignored
  FOLLOW = 1  ///< follow the positions
};

/// One frame, driver to robot.
struct CommandFrame
{
  int32_t watchdog_ms;                          ///< the next frame is due within this time
  std::array<int32_t, kJointCount> positions;   ///< joint targets in micro-radians
  int32_t mode;                                 ///< a CommandMode, unchecked
};

/// Reads a frame from kCommandFrameSize bytes. Real-time safe.
CommandFrame decodeCommandFrame(const uint8_t* bytes);

/// The frame's positions in radians. Real-time safe.
Joints framePositions(const CommandFrame& frame);
}  // namespace kestrel_robot_sim

#endif
