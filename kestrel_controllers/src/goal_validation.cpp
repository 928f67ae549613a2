/*
 * Turns a trajectory message or an action goal into a command for the control loop, or into a
 * refusal with an error code and a text for the sender. The point count comes first, then the
 * joint names, which give the map from message order to controller order that the later steps
 * need, then each point's sizes, values, limits and time. Only a trajectory that passes is shifted
 * in time, reordered and stored with the default tolerances. An action goal takes the same path
 * first and then lays its own tolerances over those defaults. The first failure ends the work, so
 * a refusal names one fault.
 */
#include <kestrel_controllers/goal_validation.h>

#include <kestrel_controllers/all_finite.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <utility>

namespace kestrel_controllers
{
namespace
{
using Result = control_msgs::FollowJointTrajectoryResult;

// Builds a failed check; success is a default `GoalCheck`, as the checks below return at their
// end.
GoalCheck refuse(int32_t error_code, const std::ostringstream& why)
{
  GoalCheck check;
  check.error_code = error_code;
  check.error_string = why.str();
  return check;
}

std::string listOf(const std::vector<std::string>& names)
{
  std::string list;
  for (const std::string& name : names)
  {
    // The separator goes before each name but the first, so "a" and "b" give "a, b".
    list += (list.empty() ? "" : ", ") + name;
  }
  return list;
}

/// Checks the sizes and values of point `index` for the joints `names`.
GoalCheck checkPoint(const trajectory_msgs::JointTrajectoryPoint& point, std::size_t index,
                     const std::vector<std::string>& names)
{
  const std::size_t joints = names.size();
  struct Quantity
  {
    const char* name;
    const std::vector<double>& values;
    bool optional;
  };
  const Quantity quantities[] = { { "positions", point.positions, false },
                                  { "velocities", point.velocities, true },
                                  { "accelerations", point.accelerations, true } };
  std::ostringstream why;
  why << "Point " << index << " ";
  for (const Quantity& q : quantities)
  {
    // Positions must cover all joints; velocities and accelerations may be left out as a whole but
    // not in part. For 6 joints, 0 or 6 velocities pass and 3 do not.
    if (q.values.size() != joints && !(q.optional && q.values.empty()))
    {
      why << "has " << q.values.size() << " " << q.name << " for " << joints << " joints.";
      return refuse(Result::INVALID_GOAL, why);
    }
    // Runs after the size check, so the offset of a bad value is also a valid offset into `names`,
    // which has the same message order.
    const auto bad = std::find_if(q.values.begin(), q.values.end(), [](double v) { return !std::isfinite(v); });
    if (bad != q.values.end())
    {
      why << "has " << q.name << " that are not finite: " << *bad << " for joint '" << names[bad - q.values.begin()]
          << "'.";
      return refuse(Result::INVALID_GOAL, why);
    }
  }
  if (point.velocities.empty() && !point.accelerations.empty())
  {
    why << "has accelerations but no velocities.";
    return refuse(Result::INVALID_GOAL, why);
  }
  return GoalCheck();
}

/// `point` at `time` in the controller's joint order, where the message's joint k is joint `index[k]`.
TrajectoryPoint reordered(const trajectory_msgs::JointTrajectoryPoint& point, const std::vector<std::size_t>& index,
                          double time)
{
  // With controller order a, b and message order b, a, `index` is {1, 0} and the values {0.5, 0.2}
  // become {0.2, 0.5}. `index` must be a permutation, as `mapJoints` ensures, or some joints would
  // silently stay at 0.
  const auto place = [&index](const std::vector<double>& from, std::vector<double>& to) {
    to.resize(from.size());  // all joints or, for velocities and accelerations, none
    for (std::size_t k = 0; k < from.size(); ++k)
    {
      to[index[k]] = from[k];
    }
  };
  TrajectoryPoint p;
  p.time = time;
  place(point.positions, p.position);
  place(point.velocities, p.velocity);
  place(point.accelerations, p.acceleration);
  return p;
}

/// Applies a tolerance of a goal over the default: positive replaces it, negative turns the check off.
void override(double value, double& tolerance)
{
  // Zero means that the goal says nothing: over a default of 0.1, a value of 0.2 gives 0.2, -1
  // gives 0 and 0 leaves 0.1.
  if (value != 0.0)
  {
    tolerance = std::max(value, 0.0);
  }
}
}  // namespace

// `joint_limits` is either empty or holds one entry per joint in the order of `joints`; the path
// and goal tolerances in `defaults` need an entry per joint too, since both are indexed by joint
// number.
GoalValidator::GoalValidator(std::vector<std::string> joints, Tolerances defaults, double command_limit,
                             std::vector<PositionLimits> joint_limits, std::size_t max_points)
  : joints_(std::move(joints))
  , defaults_(std::move(defaults))
  , command_limit_(command_limit)
  , joint_limits_(std::move(joint_limits))
  , max_points_(max_points)
{
}

const std::vector<std::string>& GoalValidator::joints() const
{
  return joints_;
}

// Appends to `index`, which must come in empty, the controller's joint number for each message
// joint. Refusing unknown, repeated and missing names together makes the result a permutation of
// all joints.
GoalCheck GoalValidator::mapJoints(const std::vector<std::string>& names, std::vector<std::size_t>& index) const
{
  std::vector<bool> given(joints_.size(), false);
  std::ostringstream why;
  for (const std::string& name : names)
  {
    const std::size_t j = std::find(joints_.begin(), joints_.end(), name) - joints_.begin();
    if (j == joints_.size())
    {
      why << "Unknown joint '" << name << "'; this controller moves " << listOf(joints_) << ".";
      return refuse(Result::INVALID_JOINTS, why);
    }
    if (given[j])
    {
      why << "Joint '" << name << "' appears twice in the trajectory.";
      return refuse(Result::INVALID_JOINTS, why);
    }
    given[j] = true;
    index.push_back(j);
  }
  const auto missing = std::find(given.begin(), given.end(), false);
  if (missing != given.end())
  {
    why << "The trajectory lacks joint '" << joints_[missing - given.begin()] << "'; it must give all of "
        << listOf(joints_) << ".";
    return refuse(Result::INVALID_JOINTS, why);
  }
  return GoalCheck();
}

// Use `command` only when the check passes: a trajectory that is too old is refused after `start`
// has already been written.
GoalCheck GoalValidator::read(const trajectory_msgs::JointTrajectory& msg, const ros::Time& now,
                              TrajectoryCommand& command) const
{
  std::ostringstream why;
  if (msg.points.empty())
  {
    why << "The trajectory has no points.";
    return refuse(Result::INVALID_GOAL, why);
  }
  if (msg.points.size() > max_points_)
  {
    why << "The trajectory has " << msg.points.size() << " points, more than the " << max_points_
        << " that this controller takes.";
    return refuse(Result::INVALID_GOAL, why);
  }
  std::vector<std::size_t> index;
  GoalCheck check = mapJoints(msg.joint_names, index);
  // The loop condition tests `check` too, so a failed joint mapping skips the points altogether.
  for (std::size_t i = 0; check && i < msg.points.size(); ++i)
  {
    check = checkPoint(msg.points[i], i, msg.joint_names);
    if (check)
    {
      // Needs the size check before it, because it looks up a joint for each position.
      check = checkLimits(msg.points[i], i, index);
    }
    const double time = msg.points[i].time_from_start.toSec();
    // The first point may lie at 0 s, but each later one must be strictly later than its
    // predecessor: 0, 1, 1 fails at point 2.
    if (check && (i == 0 ? time < 0.0 : time <= msg.points[i - 1].time_from_start.toSec()))
    {
      why << "Point " << i << " at " << time << " s "
          << (i == 0 ? "lies before the start." : "is not later than the point before it.");
      check = refuse(Result::INVALID_GOAL, why);
    }
  }
  if (!check)
  {
    return check;
  }

  const ros::Time& stamp = msg.header.stamp;
  command.start = stamp > now ? stamp : ros::Time();
  // Seconds of the trajectory that have already passed. A zero stamp means "start now" and must
  // not be taken for a time long ago.
  const double skip = stamp.isZero() || stamp > now ? 0.0 : (now - stamp).toSec();
  std::vector<TrajectoryPoint> waypoints;
  for (const trajectory_msgs::JointTrajectoryPoint& p : msg.points)
  {
    const double time = p.time_from_start.toSec() - skip;
    // With a stamp of 10 s and now 12 s, points at 1, 2 and 3.5 s shift to -1, 0 and 1.5 s, and
    // only the last is kept. Without a skip, a first point at 0 s stays.
    if (skip > 0.0 && time <= 0.0)
    {
      continue;
    }
    waypoints.push_back(reordered(p, index, time));
  }
  if (waypoints.empty())
  {
    why << "The trajectory ended " << skip - msg.points.back().time_from_start.toSec()
        << " s before it arrived (its header stamp lies in the past).";
    return refuse(Result::OLD_HEADER_TIMESTAMP, why);
  }
  command.trajectory = Trajectory(std::move(waypoints));
  command.tolerances = defaults_;
  return GoalCheck();
}

// `index` is the point's number, for the text only; `joint` is the map from `mapJoints`. Both
// bounds are inclusive.
GoalCheck GoalValidator::checkLimits(const trajectory_msgs::JointTrajectoryPoint& point, std::size_t index,
                                     const std::vector<std::size_t>& joint) const
{
  for (std::size_t k = 0; k < point.positions.size(); ++k)
  {
    const double position = point.positions[k];
    const PositionLimits own = joint_limits_.empty() ? PositionLimits() : joint_limits_[joint[k]];
    // Tested apart from the joint's own limits so that the text can say which was broken; when
    // both are, it names the command range.
    const bool carried = std::abs(position) <= command_limit_;
    if (carried && position >= own.lower && position <= own.upper)
    {
      continue;
    }
    std::ostringstream why;
    why << "Point " << index << " puts joint '" << joints_[joint[k]] << "' at " << position << ", outside ";
    if (!carried)
    {
      why << "the range [" << -command_limit_ << ", " << command_limit_ << "] rad that a command to the robot can carry.";
    }
    else
    {
      why << "its limits [" << own.lower << ", " << own.upper << "] in the robot description.";
    }
    return refuse(Result::INVALID_GOAL, why);
  }
  return GoalCheck();
}

GoalCheck GoalValidator::read(const control_msgs::FollowJointTrajectoryGoal& goal, const ros::Time& now,
                              TrajectoryCommand& command) const
{
  // Must come first, as it overwrites all tolerances with the defaults.
  GoalCheck check = read(goal.trajectory, now, command);
  if (check)
  {
    check = readTolerances(goal.path_tolerance, "path", command.tolerances.path);
  }
  if (check)
  {
    check = readTolerances(goal.goal_tolerance, "goal", command.tolerances.goal);
  }
  const double goal_time = goal.goal_time_tolerance.toSec();
  // Unlike a joint's tolerance, a negative time is refused and does not turn the check off; zero
  // keeps the default.
  if (check && goal_time < 0.0)
  {
    std::ostringstream why;
    why << "The goal time tolerance is negative (" << goal_time << " s).";
    check = refuse(Result::INVALID_GOAL, why);
  }
  if (check && goal_time > 0.0)
  {
    command.tolerances.goal_time = goal_time;
  }
  return check;
}

// `tolerances` comes in holding the defaults, so joints that the goal does not name keep theirs. A
// joint named twice is accepted, and its last nonzero value wins.
GoalCheck GoalValidator::readTolerances(const std::vector<control_msgs::JointTolerance>& msg, const char* kind,
                                        std::vector<StateTolerance>& tolerances) const
{
  std::ostringstream why;
  for (const control_msgs::JointTolerance& t : msg)
  {
    const std::size_t j = std::find(joints_.begin(), joints_.end(), t.name) - joints_.begin();
    if (j == joints_.size())
    {
      why << "The " << kind << " tolerance names unknown joint '" << t.name << "'.";
      return refuse(Result::INVALID_JOINTS, why);
    }
    if (!allFinite({ t.position, t.velocity, t.acceleration }))
    {
      why << "The " << kind << " tolerance of joint '" << t.name << "' is not finite.";
      return refuse(Result::INVALID_GOAL, why);
    }
    // Accelerations are not measured, so their tolerances cannot be checked.
    override(t.position, tolerances[j].position);
    override(t.velocity, tolerances[j].velocity);
  }
  return GoalCheck();
}
}  // namespace kestrel_controllers
