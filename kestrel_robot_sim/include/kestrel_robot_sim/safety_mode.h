#ifndef KESTREL_ROBOT_SIM_SAFETY_MODE_H
#define KESTREL_ROBOT_SIM_SAFETY_MODE_H

#include <cstdint>

namespace kestrel_robot_sim
{
/// The safety system's state, numbered as the robot reports it in safety_mode.
enum class SafetyMode : int32_t
{
  NORMAL = 1,          ///< nothing holds the arm
  PROTECTIVE_STOP = 3  ///< the arm stopped and stays so until the stop is unlocked
};

/// The upper-case name of a mode, as the dashboard answers it. Real-time safe.
const char* modeName(SafetyMode mode);
}  // namespace kestrel_robot_sim

#endif
