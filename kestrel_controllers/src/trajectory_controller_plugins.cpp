/*
 * Registers the three trajectory controllers with pluginlib as implementations of
 * controller_interface::ControllerBase, so that a class loader can create them by name at run
 * time.
 */
#include <kestrel_controllers/joint_trajectory_controller.h>
#include <kestrel_controllers/scaled_joint_trajectory_controller.h>
#include <kestrel_controllers/scaled_velocity_joint_trajectory_controller.h>

#include <pluginlib/class_list_macros.hpp>

PLUGINLIB_EXPORT_CLASS(kestrel_controllers::ScaledJointTrajectoryController, controller_interface::ControllerBase)
PLUGINLIB_EXPORT_CLASS(kestrel_controllers::JointTrajectoryController, controller_interface::ControllerBase)
PLUGINLIB_EXPORT_CLASS(kestrel_controllers::ScaledVelocityJointTrajectoryController,
                       controller_interface::ControllerBase)
