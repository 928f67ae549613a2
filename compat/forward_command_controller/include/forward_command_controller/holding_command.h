#ifndef FORWARD_COMMAND_CONTROLLER_HOLDING_COMMAND_H
#define FORWARD_COMMAND_CONTROLLER_HOLDING_COMMAND_H

#include <hardware_interface/joint_command_interface.h>

namespace forward_command_controller
{
/// The command through an interface of type T that keeps a joint where it is: zero (velocity, effort).
template <class T>
struct HoldingCommand
{
  /// The command for joint.
  static double of(const hardware_interface::JointHandle& /*joint*/)
  {
    return 0.0;
  }
};

/// A position command holds a joint at its present position.
template <>
struct HoldingCommand<hardware_interface::PositionJointInterface>
{
  /// The command for joint.
  static double of(const hardware_interface::JointHandle& joint)
  {
    return joint.getPosition();
  }
};

}  // namespace forward_command_controller

#endif  // FORWARD_COMMAND_CONTROLLER_HOLDING_COMMAND_H
