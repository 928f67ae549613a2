#ifndef KESTREL_CONTROLLERS_TRAJECTORY_POINT_H
#define KESTREL_CONTROLLERS_TRAJECTORY_POINT_H

#include <cstddef>
#include <vector>

namespace kestrel_controllers
{
/// The state of all joints at one time, per joint in the controller's joint order.
struct TrajectoryPoint
{
  /// Seconds of trajectory time.
  double time = 0.0;
  /// Positions (rad).
  std::vector<double> position;
  /// Velocities (rad/s); a waypoint that leaves them open has none.
  std::vector<double> velocity;
  /// Accelerations (rad/s^2); a waypoint that leaves them open has none.
  std::vector<double> acceleration;

  /// A point without joints. Real-time safe.
  TrajectoryPoint() = default;
  /// A point at time zero with all three quantities of `joints` joints at zero. Not real-time safe (allocates).
  explicit TrajectoryPoint(std::size_t joints) : position(joints), velocity(joints), acceleration(joints)
  {
  }
};
}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_TRAJECTORY_POINT_H
