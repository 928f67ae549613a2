#ifndef KESTREL_CONTROLLERS_JOINT_SPLINE_H
#define KESTREL_CONTROLLERS_JOINT_SPLINE_H

#include <array>

namespace kestrel_controllers
{
/// Degree of the polynomial between two waypoints: what the less specified of the two gives.
enum class SplineOrder
{
  LINEAR,
  CUBIC,
  QUINTIC
};

/// Position, velocity and acceleration of one joint at one instant.
struct JointSample
{
  /// Position (rad).
  double position = 0.0;
  /// Velocity (rad/s).
  double velocity = 0.0;
  /// Acceleration (rad/s^2).
  double acceleration = 0.0;
};

/// One joint's polynomial in time from one waypoint to the next.
class JointSpline
{
public:
  /// Holds position zero.
  JointSpline() = default;
  /// Joins `from` at time 0 to `to` at `duration`: linear through the positions, cubic also matching the
  /// velocities, quintic also matching the accelerations. A duration of zero holds `to`. Real-time safe.
  JointSpline(SplineOrder order, const JointSample& from, const JointSample& to, double duration);

  /// The state at `time`, clamped into [0, duration]. Real-time safe.
  JointSample sample(double time) const;

private:
  /// Coefficient k multiplies time^k.
  std::array<double, 6> coefficients_{};
  /// Length of the spline in seconds.
  double duration_ = 0.0;
};
}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_JOINT_SPLINE_H
