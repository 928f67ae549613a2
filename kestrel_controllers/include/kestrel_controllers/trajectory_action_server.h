#ifndef KESTREL_CONTROLLERS_TRAJECTORY_ACTION_SERVER_H
#define KESTREL_CONTROLLERS_TRAJECTORY_ACTION_SERVER_H

#include <kestrel_controllers/goal_status.h>
#include <kestrel_controllers/goal_validation.h>
#include <kestrel_controllers/heap_trimmer.h>
#include <kestrel_controllers/state_snapshot.h>
#include <kestrel_controllers/trajectory_follower.h>

#include <actionlib/server/action_server.h>
#include <control_msgs/FollowJointTrajectoryAction.h>
#include <ros/node_handle.h>
#include <ros/timer.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kestrel_controllers
{
/// Serves the action "follow_joint_trajectory": checks each goal, hands it to the follower, and at the monitor
/// rate sends feedback and the result of each goal that the control loop has decided.
class TrajectoryActionServer
{
public:
  /// The action type.
  using Action = control_msgs::FollowJointTrajectoryAction;
  /// One goal as the server sees it.
  using GoalHandle = actionlib::ServerGoalHandle<Action>;

  /// Serves in `nh`'s namespace; a goal is refused with the text of `refusal` unless that is empty, as while the
  /// controller runs and the robot carries commands out. All referenced objects must outlive the server. Not
  /// real-time safe.
  TrajectoryActionServer(ros::NodeHandle& nh, const GoalValidator& validator, TrajectoryFollower& follower,
                         const StateSnapshot& snapshot, std::function<std::string()> refusal, double monitor_rate);
  /// Reports the outcomes decided last. Not real-time safe.
  ~TrajectoryActionServer();

private:
  /// A goal accepted and not yet answered.
  struct TrackedGoal
  {
    /// actionlib's handle of it.
    GoalHandle handle;
    /// What the loop made of it.
    std::shared_ptr<GoalStatus> status;
  };

  /// Checks and accepts or rejects a new goal.
  void onGoal(GoalHandle handle);
  /// Asks the loop to cancel a goal, or takes it back if it has not started.
  void onCancel(GoalHandle handle);
  /// Ends goals left waiting from before a stop, sends feedback for the goals still running and results for the
  /// others.
  void monitor();
  /// Sends the result of a decided goal.
  void report(GoalHandle& handle, const GoalStatus& status) const;

  /// Turns goals into commands.
  const GoalValidator& validator_;
  /// Carries commands out in the loop.
  TrajectoryFollower& follower_;
  /// The state for feedback.
  const StateSnapshot& snapshot_;
  /// Why goals cannot be taken now; empty when they can.
  std::function<std::string()> refusal_;
  /// Gives the memory of checked and finished goals back; used by `monitor` only.
  HeapTrimmer trimmer_;
  /// Guards `goals_` (never held while calling into actionlib, which has its own lock).
  std::mutex mutex_;
  /// The goals not yet answered.
  std::vector<TrackedGoal> goals_;
  /// actionlib's server.
  actionlib::ActionServer<Action> server_;
  /// Runs `monitor`.
  ros::Timer timer_;
};
}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_TRAJECTORY_ACTION_SERVER_H
