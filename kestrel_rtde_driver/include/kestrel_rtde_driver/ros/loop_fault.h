#ifndef KESTREL_RTDE_DRIVER_ROS_LOOP_FAULT_H
#define KESTREL_RTDE_DRIVER_ROS_LOOP_FAULT_H

#include <cstdint>

namespace kestrel_driver
{
/// The kinds of fault that the control loop rides out cycle by cycle, each told once per run (FaultEpisode).
enum class LoopFault : uint8_t
{
  NONE,                 ///< no fault so far
  MISSING_SAMPLES,      ///< cycles without a sample from the robot
  UNUSABLE_SAMPLES,     ///< samples holding a value that the node cannot use
  UNSENDABLE_COMMANDS,  ///< joint positions that no command frame can carry, or velocities beyond the speed limit
};

/// What the fault is, in a few words ("cycles without a sample"). Real-time safe.
const char* describe(LoopFault fault);
}  // namespace kestrel_driver

#endif
