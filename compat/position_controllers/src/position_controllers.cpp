/*
 * Registers the package's controllers with pluginlib as ControllerBase plug-ins, so that a class
 * loader can create them by name at run time.
 */
#include <pluginlib/class_list_macros.hpp>

#include <controller_interface/controller_base.h>
#include <position_controllers/joint_group_position_controller.h>
#include <position_controllers/joint_position_controller.h>

PLUGINLIB_EXPORT_CLASS(position_controllers::JointPositionController, controller_interface::ControllerBase)
PLUGINLIB_EXPORT_CLASS(position_controllers::JointGroupPositionController, controller_interface::ControllerBase)
