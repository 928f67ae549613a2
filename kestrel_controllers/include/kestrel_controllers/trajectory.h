#ifndef KESTREL_CONTROLLERS_TRAJECTORY_H
#define KESTREL_CONTROLLERS_TRAJECTORY_H

#include <kestrel_controllers/joint_spline.h>
#include <kestrel_controllers/trajectory_point.h>

#include <cstddef>
#include <vector>

namespace kestrel_controllers
{
/// A path through waypoints, entered by a spline from the state it begins in. Times are seconds of
/// trajectory time from the moment it takes effect. `begin`, `sample` and `rampToStop` allocate nothing.
class Trajectory
{
public:
  /// No waypoints: a request to stop. Real-time safe.
  Trajectory() = default;
  /// `waypoints` share one joint count, have strictly increasing times from zero on, and give velocities and
  /// accelerations for all joints or for none (accelerations only with velocities). Not real-time safe.
  explicit Trajectory(std::vector<TrajectoryPoint> waypoints);
  /// A trajectory of one waypoint with all quantities, for `rampToStop`. Not real-time safe.
  static Trajectory stopRamp(std::size_t joints);

  /// Fits the spline from `from` (all quantities given) at time zero to the first waypoint. Real-time safe.
  void begin(const TrajectoryPoint& from);
  /// Makes this one-waypoint trajectory bring `from` to rest within `duration` at a steady deceleration,
  /// and begins it; a duration of zero holds the position of `from`. Real-time safe.
  void rampToStop(const TrajectoryPoint& from, double duration);
  /// Writes the state at `time` into `out` (all quantities sized); from the end on it holds the last waypoint,
  /// with the velocity and acceleration that waypoint gives, else zero. Real-time safe.
  void sample(double time, TrajectoryPoint& out) const;

  /// Whether there are no waypoints. Real-time safe.
  bool empty() const;
  /// Time of the last waypoint. Real-time safe.
  double endTime() const;

private:
  /// The splines of all joints between two neighbouring points.
  struct Segment
  {
    /// Trajectory time at which the segment starts.
    double start = 0.0;
    /// Trajectory time at which it ends.
    double end = 0.0;
    /// Highest order both end points allow.
    SplineOrder order = SplineOrder::linear;
    /// One spline per joint.
    std::vector<JointSpline> joints;
  };

  /// Fits `segment`'s splines from `from` to `to`.
  static void fit(Segment& segment, const TrajectoryPoint& from, const TrajectoryPoint& to);

  /// The waypoints as given.
  std::vector<TrajectoryPoint> waypoints_;
  /// Segment 0 leads from the start state to waypoint 0, segment i from waypoint i-1 to waypoint i.
  std::vector<Segment> segments_;
};
}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_TRAJECTORY_H
