#ifndef KESTREL_CONTROLLERS_TRAJECTORY_COMMAND_H
#define KESTREL_CONTROLLERS_TRAJECTORY_COMMAND_H

#include <kestrel_controllers/controller_run.h>
#include <kestrel_controllers/goal_status.h>
#include <kestrel_controllers/tolerances.h>
#include <kestrel_controllers/trajectory.h>

#include <ros/time.h>

#include <memory>

namespace kestrel_controllers
{
/// A checked trajectory on its way to the control loop.
struct TrajectoryCommand
{
  /// When it takes effect; zero: at the next cycle.
  ros::Time start;
  /// The path, in trajectory time from `start`; empty: ramp to a stop.
  Trajectory trajectory;
  /// What it is followed with.
  Tolerances tolerances;
  /// The action goal it carries out; null for a trajectory from the topic, which is not checked.
  std::shared_ptr<GoalStatus> status;
  /// The run of the controller in which it was checked; it takes effect in that run only.
  ControllerRun::Id run = 0;
};
}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_TRAJECTORY_COMMAND_H
