#ifndef KESTREL_CONTROLLERS_TRAJECTORY_CONTROLLER_PARAMETERS_H
#define KESTREL_CONTROLLERS_TRAJECTORY_CONTROLLER_PARAMETERS_H

#include <kestrel_controllers/tolerances.h>

#include <ros/node_handle.h>

#include <string>
#include <vector>

namespace kestrel_controllers
{
/// The configuration of a trajectory controller, in the parameter names and with the defaults of the stock joint
/// trajectory controller of ros_controllers.
struct TrajectoryControllerParameters
{
  /// "joints": the joints to move, in this order.
  std::vector<std::string> joints;
  /// "allow_partial_joints_goal": whether a trajectory may name only some of the joints (the others hold).
  bool allow_partial_joints_goal = false;
  /// "constraints/<joint>/trajectory" and "/goal" (rad, default 0), "constraints/stopped_velocity_tolerance"
  /// (rad/s, goal velocity of every joint, default 0.01) and "constraints/goal_time" (s, default 0); zero leaves a
  /// check out.
  Tolerances tolerances;
  /// "stop_trajectory_duration" (s): how long a cancel or an empty trajectory ramps to a stop; zero holds the
  /// measured position at once.
  double stop_trajectory_duration = 0.0;
  /// "state_publish_rate" (Hz); zero publishes no state.
  double state_publish_rate = 50.0;
  /// "action_monitor_rate" (Hz): how often goals get feedback and results.
  double action_monitor_rate = 20.0;
};

/// Reads the parameters below `nh`; on a missing or bad one logs an ERROR that names it and returns false. Not
/// real-time safe.
bool readParameters(const ros::NodeHandle& nh, TrajectoryControllerParameters& parameters);
}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_TRAJECTORY_CONTROLLER_PARAMETERS_H
