/*
 * Turns waypoints into one spline per joint and segment, and samples the whole path by time.
 * Segment i ends at waypoint i; the first one starts from a state known only at run time, so
 * begin() or rampToStop() has to come before sample(). begin() may shift a joint by full turns,
 * which sample() adds back through offset_. A held joint comes to rest in the first segment
 * instead of following the waypoints.
 */
#include <kestrel_controllers/trajectory.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kestrel_controllers
{
namespace
{
const double full_turn = 2.0 * M_PI;

SplineOrder orderOf(const TrajectoryPoint& point)
{
  // Accelerations alone are enough for a quintic; jointOf() then supplies zero for missing
  // velocities.
  if (!point.acceleration.empty())
  {
    return SplineOrder::QUINTIC;
  }
  return point.velocity.empty() ? SplineOrder::LINEAR : SplineOrder::CUBIC;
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

Trajectory::Trajectory(std::vector<TrajectoryPoint> waypoints, std::vector<JointStart> starts)
  : waypoints_(std::move(waypoints)), starts_(std::move(starts)), segments_(waypoints_.size())
{
  const std::size_t joints = waypoints_.empty() ? 0 : waypoints_.front().position.size();
  offset_.assign(joints, 0.0);
  rest_.assign(joints, 0.0);
  for (std::size_t i = 0; i < segments_.size(); ++i)
  {
    Segment& segment = segments_[i];
    segment.joints.resize(joints);
    segment.end = waypoints_[i].time;
    segment.order = orderOf(waypoints_[i]);
    if (i > 0)
    {
      segment.start = waypoints_[i - 1].time;
      // A spline needs its derivatives at both ends, so the lower order of the two waypoints
      // counts: velocities on one side and accelerations as well on the other give a cubic. This
      // relies on the enumerators rising with the order.
      segment.order = std::min(segment.order, orderOf(waypoints_[i - 1]));
      fit(segment, waypoints_[i - 1], waypoints_[i]);
    }
  }
}

Trajectory Trajectory::stopRamp(std::size_t joints)
{
  // The single waypoint is storage that rampToStop() fills with a position and a time.
  return Trajectory({ TrajectoryPoint(joints) });
}

void Trajectory::fit(Segment& segment, const TrajectoryPoint& from, const TrajectoryPoint& to)
{
  for (std::size_t j = 0; j < segment.joints.size(); ++j)
  {
    segment.joints[j] = JointSpline(segment.order, jointOf(from, j), jointOf(to, j), segment.end - segment.start);
  }
}

void Trajectory::begin(const TrajectoryPoint& from)
{
  Segment& first = segments_.front();
  const TrajectoryPoint& to = waypoints_.front();
  for (std::size_t j = 0; j < first.joints.size(); ++j)
  {
    JointSample start = jointOf(from, j);
    JointSample end = jointOf(to, j);
    SplineOrder order = first.order;
    const JointStart how = starts_.empty() ? JointStart() : starts_[j];
    if (how.held)
    {
      // The distance a steady deceleration to zero covers, as in a stop ramp.
      end = JointSample{ start.position + 0.5 * start.velocity * first.end, 0.0, 0.0 };
      order = SplineOrder::QUINTIC;
      rest_[j] = end.position;
    }
    // Picks the full turns that bring the start nearest to the end, within the joint's permitted
    // range. From 6.5 to 0.2 rad this is one turn, if permitted: the offset is 6.283 and the
    // spline starts at 0.217.
    const long turns = std::lround((start.position - end.position) / full_turn);
    offset_[j] = full_turn * std::clamp<long>(turns, how.fewest_turns, how.most_turns);
    start.position -= offset_[j];
    first.joints[j] = JointSpline(order, start, end, first.end - first.start);
  }
}

void Trajectory::rampToStop(const TrajectoryPoint& from, double duration)
{
  // A joint at 1.0 rad moving at 0.4 rad/s comes to rest at 1.1 rad after a duration of 0.5 s.
  TrajectoryPoint& rest = waypoints_.front();
  rest.time = duration;
  for (std::size_t j = 0; j < rest.position.size(); ++j)
  {
    // The distance a steady deceleration to zero covers; the quintic gets there with a smooth velocity.
    rest.position[j] = from.position[j] + 0.5 * from.velocity[j] * duration;
  }
  // sample() uses both the waypoint's time and the segment's end, so the two must agree before
  // begin() fits the splines.
  segments_.front().end = duration;
  begin(from);
}

void Trajectory::sample(double time, TrajectoryPoint& out) const
{
  out.time = time;
  const TrajectoryPoint& last = waypoints_.back();
  const bool ended = time >= last.time;
  // Finds the first segment that does not end before `time`: with ends at 1 s and 2 s, a time of 1
  // s falls in the first. It is dereferenced only while `ended` is false, when such a segment
  // exists.
  const auto segment = std::lower_bound(segments_.begin(), segments_.end(), time,
                                        [](const Segment& s, double t) { return s.end < t; });
  for (std::size_t j = 0; j < last.position.size(); ++j)
  {
    // Once ended it holds the last waypoint, at rest unless that waypoint gives a velocity.
    const JointSample s = ended ? jointOf(last, j) : segment->joints[j].sample(time - segment->start);
    out.position[j] = s.position + offset_[j];
    out.velocity[j] = s.velocity;
    out.acceleration[j] = s.acceleration;
    // After the first segment a held joint stays at rest_, an absolute position that takes no
    // offset.
    if (!starts_.empty() && starts_[j].held && (ended || segment != segments_.begin()))
    {
      out.position[j] = rest_[j];
      out.velocity[j] = 0.0;
      out.acceleration[j] = 0.0;
    }
  }
}

bool Trajectory::empty() const
{
  return waypoints_.empty();
}

double Trajectory::endTime() const
{
  // Needs at least one waypoint, so empty() has to be false.
  return waypoints_.back().time;
}
}  // namespace kestrel_controllers
