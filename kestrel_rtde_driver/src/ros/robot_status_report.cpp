#include <kestrel_rtde_driver/ros/robot_status_report.h>

#include <kestrel_rtde_driver/types.h>

#include <kestrel_rtde_msgs/RobotMode.h>
#include <kestrel_rtde_msgs/SafetyMode.h>

namespace kestrel_driver
{
namespace
{
using industrial_msgs::RobotMode;
using industrial_msgs::TriState;

int8_t tri(const bool value)
{
  return value ? TriState::TRUE : TriState::FALSE;
}

/// Powered, with the brakes engaged or released.
int8_t drivesPowered(const int32_t robot_mode)
{
  switch (robot_mode)
  {
    case kestrel_rtde_msgs::RobotMode::POWER_OFF:
      return TriState::FALSE;
    case kestrel_rtde_msgs::RobotMode::IDLE:
    case kestrel_rtde_msgs::RobotMode::RUNNING:
      return TriState::TRUE;
    default:
      return TriState::UNKNOWN;
  }
}

bool knownSafetyMode(const int32_t safety_mode)
{
  return safety_mode == kestrel_rtde_msgs::SafetyMode::NORMAL ||
         safety_mode == kestrel_rtde_msgs::SafetyMode::PROTECTIVE_STOP;
}
}  // namespace

void fillRobotStatus(const HealthSnapshot& health, industrial_msgs::RobotStatus& msg)
{
  msg.motion_possible.val = TriState::FALSE;
  if (!health.sampleCurrent())
  {
    msg.mode.val = RobotMode::UNKNOWN;
    msg.e_stopped.val = TriState::UNKNOWN;
    msg.drives_powered.val = TriState::UNKNOWN;
    msg.in_motion.val = TriState::UNKNOWN;
    msg.in_error.val = TriState::UNKNOWN;
    msg.error_code = 0;
    return;
  }
  const bool program_running = health.stop_cause == kestrel_controllers::RobotStopCause::NONE;
  // The driver's program drives the robot; otherwise its own pendant and dashboard do.
  msg.mode.val = program_running ? RobotMode::AUTO : RobotMode::MANUAL;
  // The robot reports no emergency stop: it is known not to be in one only while in a safety mode that it names.
  msg.e_stopped.val = knownSafetyMode(health.safety_mode) ? TriState::FALSE : TriState::UNKNOWN;
  msg.drives_powered.val = drivesPowered(health.robot_mode);
  const bool safe = health.safety_mode == kestrel_rtde_msgs::SafetyMode::NORMAL;
  msg.motion_possible.val =
      tri(program_running && safe && health.robot_mode == kestrel_rtde_msgs::RobotMode::RUNNING &&
          health.runtime_state == static_cast<int64_t>(rtde_interface::RUNTIME_STATE::PLAYING));
  msg.in_motion.val = tri(health.in_motion);
  msg.in_error.val = tri(!safe);
  // The safety mode's number names the error.
  msg.error_code = safe ? 0 : health.safety_mode;
}

bool sameStatus(const industrial_msgs::RobotStatus& a, const industrial_msgs::RobotStatus& b)
{
  return a.mode.val == b.mode.val && a.e_stopped.val == b.e_stopped.val &&
         a.drives_powered.val == b.drives_powered.val && a.motion_possible.val == b.motion_possible.val &&
         a.in_motion.val == b.in_motion.val && a.in_error.val == b.in_error.val && a.error_code == b.error_code;
}
}  // namespace kestrel_driver
