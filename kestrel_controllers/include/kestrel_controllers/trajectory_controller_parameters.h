#ifndef KESTREL_CONTROLLERS_TRAJECTORY_CONTROLLER_PARAMETERS_H
#define KESTREL_CONTROLLERS_TRAJECTORY_CONTROLLER_PARAMETERS_H

#include <kestrel_controllers/tolerances.h>

#include <ros/node_handle.h>

#include <string>
#include <vector>

namespace kestrel_controllers
{
/// The configuration of a trajectory controller, in the usual parameter names.
struct TrajectoryControllerParameters
{
  /// "joints": the joints to move, in this order.
  std::vector<std::string> joints;
  /// "constraints/<joint>/trajectory" and "/goal" (rad), "constraints/stopped_velocity_tolerance" (rad/s, goal
  /// velocity of every joint) and "constraints/goal_time" (s); zero leaves a check out.
  Tolerances tolerances;
  /// "stop_trajectory_duration" (s): how long cancels ramp to a stop.
  double stop_trajectory_duration = 0.5;
  /// "state_publish_rate" (Hz); zero publishes no state.
  double state_publish_rate = 50.0;
  /// "action_monitor_rate" (Hz): how often goals get feedback and results.
  double action_monitor_rate = 20.0;
  /// "max_trajectory_points": the most points that one trajectory may hold (at least 1).
  int max_trajectory_points = 100000;
};

/// Reads the parameters below `nh`; on a missing or bad one logs an ERROR that names it and returns false. Not
/// real-time safe.
bool readParameters(const ros::NodeHandle& nh, TrajectoryControllerParameters& parameters);
}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_TRAJECTORY_CONTROLLER_PARAMETERS_H
