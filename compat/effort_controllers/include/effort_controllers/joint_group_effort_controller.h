#ifndef EFFORT_CONTROLLERS_JOINT_GROUP_EFFORT_CONTROLLER_H
#define EFFORT_CONTROLLERS_JOINT_GROUP_EFFORT_CONTROLLER_H

#include <forward_command_controller/forward_joint_group_command_controller.h>
#include <hardware_interface/joint_command_interface.h>

namespace effort_controllers
{
/// Commands the effort of the joints of its parameter "joints" from std_msgs/Float64MultiArray messages on its
/// "command" topic, one value per joint in that order; commands zero when it starts.
typedef forward_command_controller::ForwardJointGroupCommandController<hardware_interface::EffortJointInterface>
    JointGroupEffortController;

}  // namespace effort_controllers

#endif  // EFFORT_CONTROLLERS_JOINT_GROUP_EFFORT_CONTROLLER_H
