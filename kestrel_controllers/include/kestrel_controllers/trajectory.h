#ifndef KESTREL_CONTROLLERS_TRAJECTORY_H
#define KESTREL_CONTROLLERS_TRAJECTORY_H

#include <kestrel_controllers/joint_spline.h>
#include <kestrel_controllers/trajectory_point.h>

#include <cstddef>
#include <vector>

namespace kestrel_controllers
{
/// How one joint of a trajectory starts from the state that the trajectory begins in.
struct JointStart
{
  /// Whether the trajectory leaves the joint out: it comes to rest from where it is instead.
  bool held = false;
  /// The fewest whole turns (may be negative) that the joint's positions may be shifted by, so that a joint that
  /// turns without end starts the short way; zero, as `most_turns`, for any other joint.
  int fewest_turns = 0;
  /// The most whole turns that the joint's positions may be shifted by.
  int most_turns = 0;
};

/// A path through waypoints, entered by a spline from the state it begins in. Times are seconds of
/// trajectory time from the moment it takes effect. `begin`, `sample` and `rampToStop` allocate nothing.
class Trajectory
{
public:
  /// No waypoints: a request to stop. Real-time safe.
  Trajectory() = default;
  /// `waypoints` share one joint count, have strictly increasing times from zero on, and give velocities and
  /// accelerations for all joints or for none (accelerations only with velocities); `starts` has one entry per
  /// joint or none (no joint held or shifted). The waypoint values of a held joint are not used. Not real-time safe.
  explicit Trajectory(std::vector<TrajectoryPoint> waypoints, std::vector<JointStart> starts = {});
  /// A trajectory of one waypoint with all quantities, for `rampToStop`. Not real-time safe.
  static Trajectory stopRamp(std::size_t joints);

  /// Fits the spline from `from` (all quantities given) at time zero to the first waypoint: a held joint comes to
  /// rest at a steady deceleration by then, a joint that turns without end is shifted by the whole turns (within
  /// its range) that bring the first waypoint nearest. Real-time safe.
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
    SplineOrder order = SplineOrder::LINEAR;
    /// One spline per joint.
    std::vector<JointSpline> joints;
  };

  /// Fits `segment`'s splines from `from` to `to`.
  static void fit(Segment& segment, const TrajectoryPoint& from, const TrajectoryPoint& to);

  /// The waypoints as given.
  std::vector<TrajectoryPoint> waypoints_;
  /// Per joint, how it starts; empty when none is held or shifted.
  std::vector<JointStart> starts_;
  /// Per joint, what `begin` shifted its positions by (rad).
  std::vector<double> offset_;
  /// Per held joint, where it comes to rest.
  std::vector<double> rest_;
  /// Segment 0 leads from the start state to waypoint 0, segment i from waypoint i-1 to waypoint i.
  std::vector<Segment> segments_;
};
}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_TRAJECTORY_H
