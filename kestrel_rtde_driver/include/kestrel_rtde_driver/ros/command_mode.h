#ifndef KESTREL_RTDE_DRIVER_ROS_COMMAND_MODE_H
#define KESTREL_RTDE_DRIVER_ROS_COMMAND_MODE_H

#include <hardware_interface/controller_info.h>

namespace kestrel_driver
{
/// What the command frames carry: the running controllers decide.
enum class CommandMode
{
  NONE,      ///< keep-alives: no running controller commands the joints
  POSITION,  ///< joint positions
  VELOCITY   ///< joint velocities
};

/// Whether the controller commands joints in that mode through an interface it claims: POSITION through a position
/// interface (scaled or not), VELOCITY through a velocity interface; false for NONE. Not real-time safe: compares
/// names.
bool claimsCommandMode(const hardware_interface::ControllerInfo& controller, CommandMode mode);
}  // namespace kestrel_driver

#endif
