#ifndef KESTREL_CONTROLLERS_SCALED_VELOCITY_JOINT_TRAJECTORY_CONTROLLER_H
#define KESTREL_CONTROLLERS_SCALED_VELOCITY_JOINT_TRAJECTORY_CONTROLLER_H

#include <kestrel_controllers/scaled_velocity_joint_interface.h>
#include <kestrel_controllers/trajectory_controller.h>
#include <kestrel_controllers/velocity_command_joints.h>

namespace kestrel_controllers
{
/// The trajectory controller of `ScaledJointTrajectoryController`, with its goal rules and its time that runs at the
/// robot's speed scaling, on scaled velocity joints: it commands velocity feed-forward plus PID on the position
/// error ("gains/<joint>/p", "i", "d", "i_clamp" and "velocity_ff/<joint>").
class ScaledVelocityJointTrajectoryController
  : public TrajectoryController<VelocityCommandJoints<ScaledVelocityJointInterface>>
{
};
}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_SCALED_VELOCITY_JOINT_TRAJECTORY_CONTROLLER_H
