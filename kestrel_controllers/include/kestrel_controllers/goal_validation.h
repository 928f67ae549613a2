#ifndef KESTREL_CONTROLLERS_GOAL_VALIDATION_H
#define KESTREL_CONTROLLERS_GOAL_VALIDATION_H

#include <kestrel_controllers/tolerances.h>
#include <kestrel_controllers/trajectory_command.h>

#include <control_msgs/FollowJointTrajectoryGoal.h>
#include <control_msgs/FollowJointTrajectoryResult.h>
#include <trajectory_msgs/JointTrajectory.h>

#include <cstdint>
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

  /// Whether the goal is valid.
  explicit operator bool() const
  {
    return error_code == control_msgs::FollowJointTrajectoryResult::SUCCESSFUL;
  }
};

/// Turns trajectories and action goals into commands for a controller's joints, or says why not.
class GoalValidator
{
public:
  /// `joints` in the controller's order; `defaults` holds a tolerance per joint.
  GoalValidator(std::vector<std::string> joints, Tolerances defaults);

  /// Builds `command` from a trajectory with the default tolerances. A stamp of zero starts it at once, a
  /// later one at that time; of a stamp in the past, the time elapsed since is skipped.
  GoalCheck read(const trajectory_msgs::JointTrajectory& msg, const ros::Time& now, TrajectoryCommand& command) const;
  /// Builds `command` from a goal: its trajectory as above, its tolerances over the defaults (positive: this
  /// value, zero: the default, negative: unchecked).
  GoalCheck read(const control_msgs::FollowJointTrajectoryGoal& goal, const ros::Time& now,
                 TrajectoryCommand& command) const;

  /// The joints, in the controller's order.
  const std::vector<std::string>& joints() const;

private:
  /// Maps each of the message's joints to the controller's index, checking that they are the same set.
  GoalCheck mapJoints(const std::vector<std::string>& names, std::vector<std::size_t>& index) const;
  /// Overrides `tolerances` with the entries of `msg`, named `kind` in errors.
  GoalCheck readTolerances(const std::vector<control_msgs::JointTolerance>& msg, const char* kind,
                           std::vector<StateTolerance>& tolerances) const;

  /// Joint names in the controller's order.
  std::vector<std::string> joints_;
  /// Tolerances when a goal does not give its own.
  Tolerances defaults_;
};
}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_GOAL_VALIDATION_H
