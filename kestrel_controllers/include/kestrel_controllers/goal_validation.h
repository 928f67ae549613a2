#ifndef KESTREL_CONTROLLERS_GOAL_VALIDATION_H
#define KESTREL_CONTROLLERS_GOAL_VALIDATION_H

#include <kestrel_controllers/position_limits.h>
#include <kestrel_controllers/tolerances.h>
#include <kestrel_controllers/trajectory_command.h>

#include <control_msgs/FollowJointTrajectoryGoal.h>
#include <control_msgs/FollowJointTrajectoryResult.h>
#include <trajectory_msgs/JointTrajectory.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace kestrel_controllers
{
/// The verdict on a trajectory or goal: an error code of FollowJointTrajectory's result and why.
struct GoalCheck
{
  /// SUCCESSFUL when the goal is valid.
  int32_t error_code = control_msgs::FollowJointTrajectoryResult::SUCCESSFUL;
  /// What is wrong, for the user.
  std::string error_string;

  /// Whether the goal is valid. Real-time safe.
  explicit operator bool() const
  {
    return error_code == control_msgs::FollowJointTrajectoryResult::SUCCESSFUL;
  }
};

/// Turns trajectories and action goals into commands for a controller's joints, or says why not.
class GoalValidator
{
public:
  /// `joints` in the controller's order; `defaults` holds a tolerance per joint. Positions must lie within
  /// [-`command_limit`, `command_limit`], what a command to the robot can carry, and within the joint's entry of
  /// `joint_limits` (from the robot description; empty: none). A trajectory holds at most `max_points` points.
  /// Not real-time safe.
  GoalValidator(std::vector<std::string> joints, Tolerances defaults,
                double command_limit = std::numeric_limits<double>::infinity(),
                std::vector<PositionLimits> joint_limits = {}, std::size_t max_points = 100000);

  /// Builds `command` from a trajectory with the default tolerances. A stamp of zero starts it at once, a
  /// later one at that time; of a stamp in the past, the time elapsed since is skipped. Not real-time safe
  /// (allocates).
  GoalCheck read(const trajectory_msgs::JointTrajectory& msg, const ros::Time& now, TrajectoryCommand& command) const;
  /// Builds `command` from a goal: its trajectory as above, its tolerances over the defaults (positive: this
  /// value, zero: the default, negative: unchecked). Not real-time safe (allocates).
  GoalCheck read(const control_msgs::FollowJointTrajectoryGoal& goal, const ros::Time& now,
                 TrajectoryCommand& command) const;

  /// The joints, in the controller's order. Real-time safe.
  const std::vector<std::string>& joints() const;

private:
  /// Maps each of the message's joints to the controller's index, checking that they are the same set.
  GoalCheck mapJoints(const std::vector<std::string>& names, std::vector<std::size_t>& index) const;
  /// Checks that the positions of point `index`, whose joint k is the controller's joint `joint[k]`, lie within
  /// the limits.
  GoalCheck checkLimits(const trajectory_msgs::JointTrajectoryPoint& point, std::size_t index,
                        const std::vector<std::size_t>& joint) const;
  /// Overrides `tolerances` with the entries of `msg`, named `kind` in errors.
  GoalCheck readTolerances(const std::vector<control_msgs::JointTolerance>& msg, const char* kind,
                           std::vector<StateTolerance>& tolerances) const;

  /// Joint names in the controller's order.
  std::vector<std::string> joints_;
  /// Tolerances when a goal does not give its own.
  Tolerances defaults_;
  /// The largest position magnitude that a command can carry.
  double command_limit_;
  /// Per joint, the range of the robot description; empty when there is none.
  std::vector<PositionLimits> joint_limits_;
  /// The most points a trajectory may hold.
  std::size_t max_points_;
};
}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_GOAL_VALIDATION_H
