#ifndef KESTREL_CONTROLLERS_TOLERANCES_H
#define KESTREL_CONTROLLERS_TOLERANCES_H

#include <kestrel_controllers/trajectory_point.h>

#include <cstddef>
#include <string>
#include <vector>

namespace kestrel_controllers
{
/// Largest error one joint may have; zero leaves that quantity unchecked.
struct StateTolerance
{
  /// Position error (rad).
  double position = 0.0;
  /// Velocity error (rad/s).
  double velocity = 0.0;
};

/// What a trajectory is followed with, per joint in the controller's joint order.
struct Tolerances
{
  /// Errors allowed while the trajectory runs.
  std::vector<StateTolerance> path;
  /// Errors allowed for the end of the trajectory to count as reached.
  std::vector<StateTolerance> goal;
  /// Trajectory time allowed after the end for reaching the goal; zero waits without limit.
  double goal_time = 0.0;
};

/// The first joint found outside its tolerance.
struct ToleranceViolation
{
  /// Index of the joint in the controller's joint order.
  std::size_t joint = 0;
  /// Whether the velocity (not the position) is out of tolerance.
  bool velocity = false;
  /// The error, signed.
  double error = 0.0;
  /// The tolerance it exceeds.
  double tolerance = 0.0;
};

/// Whether every joint's position and velocity in `error` lies within `tolerances`; on the first one that does
/// not, fills `violation`. Real-time safe.
bool withinTolerances(const TrajectoryPoint& error, const std::vector<StateTolerance>& tolerances,
                      ToleranceViolation& violation);

/// A sentence part naming the joint and the amount, e.g. "joint 'elbow' position error -0.2 rad exceeds 0.1 rad".
/// Not real-time safe (allocates).
std::string describe(const ToleranceViolation& violation, const std::vector<std::string>& joint_names);
}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_TOLERANCES_H
