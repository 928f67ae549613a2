#ifndef POSITION_CONTROLLERS_JOINT_POSITION_CONTROLLER_H
#define POSITION_CONTROLLERS_JOINT_POSITION_CONTROLLER_H

#include <forward_command_controller/forward_command_controller.h>
#include <hardware_interface/joint_command_interface.h>

namespace position_controllers
{
/// Commands the position of the joint of its parameter "joint" from std_msgs/Float64 messages on its "command"
/// topic; holds the joint where it is when it starts.
typedef forward_command_controller::ForwardCommandController<hardware_interface::PositionJointInterface>
    JointPositionController;

}  // namespace position_controllers

#endif  // POSITION_CONTROLLERS_JOINT_POSITION_CONTROLLER_H
