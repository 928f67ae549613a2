/*
 * Registers the single-joint and joint-group effort controllers with pluginlib as ControllerBase
 * plug-ins, so that a class loader can create them by name.
 */
#include <pluginlib/class_list_macros.hpp>

#include <controller_interface/controller_base.h>
#include <effort_controllers/joint_group_effort_controller.h>
#include <effort_controllers/joint_effort_controller.h>

PLUGINLIB_EXPORT_CLASS(effort_controllers::JointEffortController, controller_interface::ControllerBase)
PLUGINLIB_EXPORT_CLASS(effort_controllers::JointGroupEffortController, controller_interface::ControllerBase)
