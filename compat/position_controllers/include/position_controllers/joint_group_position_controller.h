#ifndef POSITION_CONTROLLERS_JOINT_GROUP_POSITION_CONTROLLER_H
#define POSITION_CONTROLLERS_JOINT_GROUP_POSITION_CONTROLLER_H

#include <forward_command_controller/forward_joint_group_command_controller.h>
#include <hardware_interface/joint_command_interface.h>

namespace position_controllers
{
/// Commands the positions of the joints of its parameter "joints" from std_msgs/Float64MultiArray messages on
/// its "command" topic, one value per joint in that order; holds the joints where they are when it starts.
typedef forward_command_controller::ForwardJointGroupCommandController<hardware_interface::PositionJointInterface>
    JointGroupPositionController;

}  // namespace position_controllers

#endif  // POSITION_CONTROLLERS_JOINT_GROUP_POSITION_CONTROLLER_H
