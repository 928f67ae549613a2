#ifndef KESTREL_CONTROLLERS_SCALED_JOINT_TRAJECTORY_CONTROLLER_H
#define KESTREL_CONTROLLERS_SCALED_JOINT_TRAJECTORY_CONTROLLER_H

#include <kestrel_controllers/position_command_joints.h>
#include <kestrel_controllers/scaled_joint_command_interface.h>
#include <kestrel_controllers/trajectory_controller.h>

namespace kestrel_controllers
{
/// Moves joints along trajectories in a time that runs at the robot's speed scaling: it stops while the robot
/// pauses, slows down with the speed slider and resumes where it was. Takes goals on the action
/// "follow_joint_trajectory" and trajectories on "command", answers "query_state", publishes "state". Where the
/// hardware reports the robot's status, a goal ends when the robot stops carrying commands out, and none is taken
/// until it does again.
class ScaledJointTrajectoryController
  : public TrajectoryController<PositionCommandJoints<ScaledPositionJointInterface>>
{
};
}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_SCALED_JOINT_TRAJECTORY_CONTROLLER_H
