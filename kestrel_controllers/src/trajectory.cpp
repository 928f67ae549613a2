/*
 * Joins waypoints into per-joint splines and samples them at any time. Segment i ends at waypoint
 * i, so the first one has no start of its own and must be fitted by begin() or rampToStop() before
 * sampling. The stop ramp is the same structure with a single waypoint, which is rewritten for
 * each stop.
 */
#include <kestrel_controllers/trajectory.h>

#include <algorithm>
#include <utility>

namespace kestrel_controllers
{
namespace
{
SplineOrder orderOf(const TrajectoryPoint& point)
{
  // An acceleration alone is enough for a quintic; jointOf() then reads a missing velocity as
  // zero.
  if (!point.acceleration.empty())
  {
    return SplineOrder::quintic;
  }
  return point.velocity.empty() ? SplineOrder::linear : SplineOrder::cubic;
}

JointSample jointOf(const TrajectoryPoint& point, std::size_t joint)
{
  JointSample s;
  s.position = point.position[joint];
  s.velocity = point.velocity.empty() ? 0.0 : point.velocity[joint];
  s.acceleration = point.acceleration.empty() ? 0.0 : point.acceleration[joint];
  return s;
}
}  // namespace

Trajectory::Trajectory(std::vector<TrajectoryPoint> waypoints)
  : waypoints_(std::move(waypoints)), segments_(waypoints_.size())
{
  const std::size_t joints = waypoints_.empty() ? 0 : waypoints_.front().position.size();
  for (std::size_t i = 0; i < segments_.size(); ++i)
  {
    Segment& segment = segments_[i];
    segment.joints.resize(joints);
    segment.end = waypoints_[i].time;
    segment.order = orderOf(waypoints_[i]);
    if (i > 0)
    {
      segment.start = waypoints_[i - 1].time;
      // A segment can only match derivatives that both its ends give, so the lower order wins: a
      // quintic waypoint next to one with positions only is joined linearly.
      segment.order = std::min(segment.order, orderOf(waypoints_[i - 1]));
      fit(segment, waypoints_[i - 1], waypoints_[i]);
    }
  }
}

Trajectory Trajectory::stopRamp(std::size_t joints)
{
  return Trajectory({ TrajectoryPoint(joints) });
}

void Trajectory::fit(Segment& segment, const TrajectoryPoint& from, const TrajectoryPoint& to)
{
  for (std::size_t j = 0; j < segment.joints.size(); ++j)
  {
    segment.joints[j] = JointSpline(segment.order, jointOf(from, j), jointOf(to, j), segment.end - segment.start);
  }
}

// Fits the first segment from the setpoint at which the trajectory is taken over. Its order comes
// from the first waypoint alone.
void Trajectory::begin(const TrajectoryPoint& from)
{
  fit(segments_.front(), from, waypoints_.front());
}

void Trajectory::rampToStop(const TrajectoryPoint& from, double duration)
{
  // At 0.8 rad/s and a duration of 0.5 s the joint comes to rest 0.2 rad further on. A duration of
  // zero rests at `from` at once.
  TrajectoryPoint& rest = waypoints_.front();
  rest.time = duration;
  for (std::size_t j = 0; j < rest.position.size(); ++j)
  {
    // The distance a steady deceleration to zero covers; the quintic gets there with a smooth velocity.
    rest.position[j] = from.position[j] + 0.5 * from.velocity[j] * duration;
  }
  segments_.front().end = duration;
  begin(from);
}

void Trajectory::sample(double time, TrajectoryPoint& out) const
{
  out.time = time;
  const TrajectoryPoint& last = waypoints_.back();
  const bool ended = time >= last.time;
  // Finds the first segment that ends at or after `time`. With ends 1, 2 and 3, time 1.5 falls in
  // the second segment, 0.5 s after its start. The search can run off the end only when `ended` is
  // true, and then the iterator is not used.
  const auto segment = std::lower_bound(segments_.begin(), segments_.end(), time,
                                        [](const Segment& s, double t) { return s.end < t; });
  for (std::size_t j = 0; j < last.position.size(); ++j)
  {
    // Once ended it holds the last waypoint, at rest unless that waypoint gives a velocity.
    const JointSample s = ended ? jointOf(last, j) : segment->joints[j].sample(time - segment->start);
    out.position[j] = s.position;
    out.velocity[j] = s.velocity;
    out.acceleration[j] = s.acceleration;
  }
}

bool Trajectory::empty() const
{
  return waypoints_.empty();
}

// Needs at least one waypoint, so callers must rule out an empty trajectory first.
double Trajectory::endTime() const
{
  return waypoints_.back().time;
}
}  // namespace kestrel_controllers
