#ifndef VELOCITY_CONTROLLERS_JOINT_GROUP_VELOCITY_CONTROLLER_H
#define VELOCITY_CONTROLLERS_JOINT_GROUP_VELOCITY_CONTROLLER_H

#include <forward_command_controller/forward_joint_group_command_controller.h>
#include <hardware_interface/joint_command_interface.h>

namespace velocity_controllers
{
/// Commands the velocity of the joints of its parameter "joints" from std_msgs/Float64MultiArray messages on its
/// "command" topic, one value per joint in that order; commands zero when it starts.
typedef forward_command_controller::ForwardJointGroupCommandController<hardware_interface::VelocityJointInterface>
    JointGroupVelocityController;

}  // namespace velocity_controllers

#endif  // VELOCITY_CONTROLLERS_JOINT_GROUP_VELOCITY_CONTROLLER_H
