#ifndef EFFORT_CONTROLLERS_JOINT_EFFORT_CONTROLLER_H
#define EFFORT_CONTROLLERS_JOINT_EFFORT_CONTROLLER_H

#include <forward_command_controller/forward_command_controller.h>
#include <hardware_interface/joint_command_interface.h>

namespace effort_controllers
{
/// Commands the effort of the joint of its parameter "joint" from std_msgs/Float64 messages on its "command"
/// topic; commands zero when it starts.
typedef forward_command_controller::ForwardCommandController<hardware_interface::EffortJointInterface> JointEffortController;

}  // namespace effort_controllers

#endif  // EFFORT_CONTROLLERS_JOINT_EFFORT_CONTROLLER_H
