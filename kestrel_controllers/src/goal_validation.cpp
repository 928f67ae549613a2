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
    if (q.values.size() != joints && !(q.optional && q.values.empty()))
    {
      why << "has " << q.values.size() << " " << q.name << " for " << joints << " joints.";
      return refuse(Result::INVALID_GOAL, why);
    }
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

/// `point` at `time` in the controller's joint order for `joints` joints, where the message's joint k is joint
/// `index[k]`; joints the message leaves out get zeros.
TrajectoryPoint reordered(const trajectory_msgs::JointTrajectoryPoint& point, const std::vector<std::size_t>& index,
                          std::size_t joints, double time)
{
  const auto place = [&index, joints](const std::vector<double>& from, std::vector<double>& to) {
    to.assign(from.empty() ? 0 : joints, 0.0);  // all joints or, for velocities and accelerations, none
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

/// The whole turns that go no further than `room` rad (may be infinite): upwards the most turns up to it, else
/// the fewest down to it.
int turnsWithin(double room, bool upwards)
{
  const double turns = room / (2.0 * M_PI);
  const double bound = 1e6;  // unlimited in practice, and it fits an int
  return static_cast<int>(std::clamp(upwards ? std::floor(turns) : std::ceil(turns), -bound, bound));
}

/// Applies a tolerance of a goal over the default: positive replaces it, negative turns the check off.
void override(double value, double& tolerance)
{
  if (value != 0.0)
  {
    tolerance = std::max(value, 0.0);
  }
}
}  // namespace

GoalValidator::GoalValidator(std::vector<std::string> joints, Tolerances defaults, double command_limit,
                             std::vector<PositionLimits> joint_limits, bool allow_partial)
  : joints_(std::move(joints))
  , defaults_(std::move(defaults))
  , command_limit_(command_limit)
  , joint_limits_(std::move(joint_limits))
  , allow_partial_(allow_partial)
{
}

const std::vector<std::string>& GoalValidator::joints() const
{
  return joints_;
}

GoalCheck GoalValidator::mapJoints(const std::vector<std::string>& names, std::vector<std::size_t>& index) const
{
  std::vector<bool> given(joints_.size(), false);
  std::ostringstream why;
  if (names.empty())
  {
    why << "The trajectory names no joints; this controller moves " << listOf(joints_) << ".";
    return refuse(Result::INVALID_JOINTS, why);
  }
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
  if (missing != given.end() && !allow_partial_)
  {
    why << "The trajectory lacks joint '" << joints_[missing - given.begin()] << "'; it must give all of "
        << listOf(joints_) << ".";
    return refuse(Result::INVALID_JOINTS, why);
  }
  return GoalCheck();
}

GoalCheck GoalValidator::read(const trajectory_msgs::JointTrajectory& msg, const ros::Time& now,
                              TrajectoryCommand& command) const
{
  std::vector<std::size_t> index;
  GoalCheck check = mapJoints(msg.joint_names, index);
  for (std::size_t i = 0; check && i < msg.points.size(); ++i)
  {
    check = checkPoint(msg.points[i], i, msg.joint_names);
    if (check)
    {
      check = checkLimits(msg.points[i], i, index);
    }
    const double time = msg.points[i].time_from_start.toSec();
    if (check && i > 0 && time <= msg.points[i - 1].time_from_start.toSec())
    {
      std::ostringstream why;
      why << "Point " << i << " at " << time << " s is not later than the point before it.";
      check = refuse(Result::INVALID_GOAL, why);
    }
  }
  if (!check)
  {
    return check;
  }
  command.tolerances = defaults_;
  if (msg.points.empty())
  {
    command.trajectory = Trajectory();  // stop where the arm is
    return check;
  }

  const ros::Time& stamp = msg.header.stamp;
  command.start = stamp > now ? stamp : ros::Time();
  const double skip = stamp.isZero() || stamp > now ? 0.0 : (now - stamp).toSec();
  std::vector<TrajectoryPoint> waypoints;
  for (const trajectory_msgs::JointTrajectoryPoint& p : msg.points)
  {
    // Points that would have run by now are dropped; the rest run from the present state.
    const double time = p.time_from_start.toSec() - skip;
    if (skip > 0.0 ? time <= 0.0 : time < 0.0)
    {
      continue;
    }
    waypoints.push_back(reordered(p, index, joints_.size(), time));
  }
  if (waypoints.empty())
  {
    std::ostringstream why;
    why << "The whole trajectory lies in the past: it ended " << skip - msg.points.back().time_from_start.toSec()
        << " s before it arrived.";
    return refuse(Result::INVALID_GOAL, why);
  }
  std::vector<JointStart> starts = jointStarts(waypoints);
  for (std::size_t j : index)
  {
    starts[j].held = false;
  }
  command.trajectory = Trajectory(std::move(waypoints), std::move(starts));
  return check;
}

std::vector<JointStart> GoalValidator::jointStarts(const std::vector<TrajectoryPoint>& waypoints) const
{
  std::vector<JointStart> starts(joints_.size(), JointStart{ true, 0, 0 });
  for (std::size_t j = 0; j < joints_.size() && !joint_limits_.empty(); ++j)
  {
    if (!joint_limits_[j].continuous)
    {
      continue;
    }
    const auto [lowest, highest] = std::minmax_element(
        waypoints.begin(), waypoints.end(),
        [j](const TrajectoryPoint& a, const TrajectoryPoint& b) { return a.position[j] < b.position[j]; });
    // Shifted by whole turns, every position stays within what a command can carry.
    starts[j].fewest_turns = turnsWithin(-command_limit_ - lowest->position[j], false);
    starts[j].most_turns = turnsWithin(command_limit_ - highest->position[j], true);
  }
  return starts;
}

GoalCheck GoalValidator::checkLimits(const trajectory_msgs::JointTrajectoryPoint& point, std::size_t index,
                                     const std::vector<std::size_t>& joint) const
{
  for (std::size_t k = 0; k < point.positions.size(); ++k)
  {
    const double position = point.positions[k];
    const PositionLimits own = joint_limits_.empty() ? PositionLimits() : joint_limits_[joint[k]];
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
