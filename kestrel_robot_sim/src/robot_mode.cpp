/*
 * Turns a robot mode into its upper-case name; a value outside the three modes gives "UNKNOWN".
 */
#include <kestrel_robot_sim/robot_mode.h>

namespace kestrel_robot_sim
{
const char* modeName(RobotMode mode)
{
  switch (mode)
  {
    case RobotMode::POWER_OFF:
      return "POWER_OFF";
    case RobotMode::IDLE:
      return "IDLE";
    case RobotMode::RUNNING:
      return "RUNNING";
  }
  return "UNKNOWN";
}
}  // namespace kestrel_robot_sim
