/*
 * Offers trajectories as a follow_joint_trajectory action and carries their outcomes back to the
 * clients. onGoal() checks a goal and submits it to the follower with a GoalStatus that both sides
 * share. The outcome is set in that status, and the timer-driven monitor() picks it up later,
 * reports it and sends feedback for goals still running. goals_ is shared by the callbacks and the
 * timer, so mutex_ guards it.
 */
#include <kestrel_controllers/trajectory_action_server.h>

#include <ros/console.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace kestrel_controllers
{
namespace
{
using Result = control_msgs::FollowJointTrajectoryResult;
}  // namespace

TrajectoryActionServer::TrajectoryActionServer(ros::NodeHandle& nh, const GoalValidator& validator,
                                               TrajectoryFollower& follower, const StateSnapshot& snapshot,
                                               std::function<std::string()> refusal, double monitor_rate)
  : validator_(validator)
  , follower_(follower)
  , snapshot_(snapshot)
  , refusal_(std::move(refusal))
  , server_(nh, "follow_joint_trajectory", [this](GoalHandle h) { onGoal(h); }, [this](GoalHandle h) { onCancel(h); },
            false)
{
  // The server is built with autostart off and started here, so no goal can arrive before all
  // members are initialized.
  server_.start();
  // The rate is in hertz and must be above zero; 20 gives a period of 0.05 s.
  timer_ = nh.createTimer(ros::Duration(1.0 / monitor_rate), [this](const ros::TimerEvent&) { monitor(); });
}

TrajectoryActionServer::~TrajectoryActionServer()
{
  timer_.stop();
  {
    // The controller no longer runs, so whatever the loop left open ends here.
    std::lock_guard<std::mutex> lock(mutex_);
    for (TrackedGoal& goal : goals_)
    {
      goal.status->finish(GoalOutcome::CONTROLLER_STOPPED);
    }
  }
  // Reports the goals ended above, as the timer will not do so any more. monitor() locks mutex_
  // itself, so the block above has to release it first.
  monitor();
}

void TrajectoryActionServer::onGoal(GoalHandle handle)
{
  auto command = std::make_unique<TrajectoryCommand>();
  // The run is read before the controller's state: a stop after this ends the goal, one before refuses it.
  command->run = follower_.run();
  // A refusal is reported as INVALID_GOAL with its own text; the validator's verdict replaces this
  // only when nothing is refused.
  GoalCheck check{ Result::INVALID_GOAL, refusal_() };
  if (check.error_string.empty())
  {
    check = validator_.read(*handle.getGoal(), ros::Time::now(), *command);
  }
  if (!check)
  {
    ROS_ERROR_STREAM("Refusing a trajectory goal: " << check.error_string);
    Result result;
    result.error_code = check.error_code;
    result.error_string = check.error_string;
    handle.setRejected(result, check.error_string);
    return;
  }
  command->status = std::make_shared<GoalStatus>();
  // Accepted before it enters goals_, because monitor() may report the goal as soon as it is
  // listed, and actionlib ends only accepted goals this way.
  handle.setAccepted();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The status is shared with the command, so it stays valid here after the follower has let go
    // of the command.
    goals_.push_back({ handle, command->status });
  }
  follower_.submit(std::move(command));
}

void TrajectoryActionServer::onCancel(GoalHandle handle)
{
  std::lock_guard<std::mutex> lock(mutex_);
  for (TrackedGoal& goal : goals_)
  {
    if (goal.handle == handle)
    {
      // The request is set before withdraw(), so a command taken up in between already carries it.
      // If withdraw() succeeds, the goal is ended here, and the next monitor() tells the client.
      goal.status->requestCancel();
      if (follower_.withdraw(*goal.status))
      {
        goal.status->finish(GoalOutcome::CANCELED);
      }
    }
  }
}

void TrajectoryActionServer::monitor()
{
  follower_.dropStale();
  std::vector<TrackedGoal> decided;
  std::vector<GoalHandle> running;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Moves the running goals to the front in their order of acceptance; the rest are moved out
    // for reporting and then erased, so each goal is reported once.
    const auto split = std::stable_partition(goals_.begin(), goals_.end(), [](const TrackedGoal& g) {
      return g.status->outcome() == GoalOutcome::RUNNING;
    });
    decided.assign(std::make_move_iterator(split), std::make_move_iterator(goals_.end()));
    goals_.erase(split, goals_.end());
    // The handles are copied so that reports and feedback go out without the lock, and onGoal()
    // and onCancel() need not wait for them.
    for (const TrackedGoal& goal : goals_)
    {
      running.push_back(goal.handle);
    }
  }
  for (TrackedGoal& goal : decided)
  {
    report(goal.handle, *goal.status);
  }
  // Lets go of the reported goals first, so that memory freed with them no longer counts as in use
  // when the trimmer measures.
  decided.clear();
  trimmer_.update();
  if (running.empty())
  {
    return;
  }
  // One snapshot serves all running goals, so they get the same feedback.
  const control_msgs::JointTrajectoryControllerState state = snapshot_.read();
  control_msgs::FollowJointTrajectoryFeedback feedback;
  feedback.header = state.header;
  feedback.joint_names = state.joint_names;
  feedback.desired = state.desired;
  feedback.actual = state.actual;
  feedback.error = state.error;
  for (GoalHandle& handle : running)
  {
    handle.publishFeedback(feedback);
  }
}

// Translates an outcome into the action's result and final state. Cases that return have set that
// state themselves; those that break share the setCanceled() at the end.
void TrajectoryActionServer::report(GoalHandle& handle, const GoalStatus& status) const
{
  Result result;
  switch (status.outcome())
  {
    case GoalOutcome::RUNNING:
      return;
    case GoalOutcome::SUCCEEDED:
      // The untouched result has error code 0, which is the action's SUCCESSFUL.
      handle.setSucceeded(result);
      return;
    case GoalOutcome::PATH_TOLERANCE_VIOLATED:
      result.error_code = Result::PATH_TOLERANCE_VIOLATED;
      result.error_string = "Path tolerance violated: " + describe(status.violation(), validator_.joints()) + ".";
      handle.setAborted(result, result.error_string);
      return;
    case GoalOutcome::GOAL_TOLERANCE_VIOLATED:
      result.error_code = Result::GOAL_TOLERANCE_VIOLATED;
      result.error_string = "Goal tolerance violated: " + describe(status.violation(), validator_.joints()) + ".";
      handle.setAborted(result, result.error_string);
      return;
    case GoalOutcome::ROBOT_STOPPED:
      // The arm stopped short, off the path: the nearest of the action's error codes.
      result.error_code = Result::PATH_TOLERANCE_VIOLATED;
      result.error_string = std::string("Stopped before the goal was reached: ") + describe(status.stopCause()) + ".";
      handle.setAborted(result, result.error_string);
      return;
    case GoalOutcome::REPLACED:
      result.error_string = "Replaced by a newer trajectory.";
      break;
    case GoalOutcome::CANCELED:
      result.error_string = "Canceled on request.";
      break;
    case GoalOutcome::CONTROLLER_STOPPED:
      result.error_string = "The controller was stopped before the goal was reached.";
      break;
  }
  // An accepted goal ends as PREEMPTED for the client, so the text in the result has to tell a
  // replacement, a cancel request and a controller stop apart.
  handle.setCanceled(result, result.error_string);
}
}  // namespace kestrel_controllers
