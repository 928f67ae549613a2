#ifndef VELOCITY_CONTROLLERS_JOINT_VELOCITY_CONTROLLER_H
#define VELOCITY_CONTROLLERS_JOINT_VELOCITY_CONTROLLER_H

#include <forward_command_controller/forward_command_controller.h>
#include <hardware_interface/joint_command_interface.h>

namespace velocity_controllers
{
/// Commands the velocity of the joint of its parameter "joint" from std_msgs/Float64 messages on its "command"
/// topic; commands zero when it starts.
typedef forward_command_controller::ForwardCommandController<hardware_interface::VelocityJointInterface> JointVelocityController;

}  // namespace velocity_controllers

#endif  // VELOCITY_CONTROLLERS_JOINT_VELOCITY_CONTROLLER_H
