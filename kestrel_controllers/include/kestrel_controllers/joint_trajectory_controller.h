#ifndef KESTREL_CONTROLLERS_JOINT_TRAJECTORY_CONTROLLER_H
#define KESTREL_CONTROLLERS_JOINT_TRAJECTORY_CONTROLLER_H

#include <kestrel_controllers/position_command_joints.h>
#include <kestrel_controllers/trajectory_controller.h>

#include <hardware_interface/joint_command_interface.h>

namespace kestrel_controllers
{
/// The trajectory controller of `ScaledJointTrajectoryController` on plain position joints: its trajectories run
/// at full speed whatever the speed slider says, as the stock joint trajectory controller's do.
class JointTrajectoryController
  : public TrajectoryController<PositionCommandJoints<hardware_interface::PositionJointInterface>>
{
};
}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_JOINT_TRAJECTORY_CONTROLLER_H
