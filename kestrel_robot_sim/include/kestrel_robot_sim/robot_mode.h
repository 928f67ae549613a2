#ifndef KESTREL_ROBOT_SIM_ROBOT_MODE_H
#define KESTREL_ROBOT_SIM_ROBOT_MODE_H

#include <cstdint>

namespace kestrel_robot_sim
{
/// The arm's power and brake state, numbered as the robot reports it in robot_mode.
enum class RobotMode : int32_t
{
  POWER_OFF = 3,  ///< no power on the joints, brakes engaged
  IDLE = 5,       ///< powered, brakes engaged
  RUNNING = 7     ///< powered, brakes released: the arm can move
};

/// The upper-case name of a mode, as the dashboard answers it. Real-time safe.
const char* modeName(RobotMode mode);
}  // namespace kestrel_robot_sim

#endif
