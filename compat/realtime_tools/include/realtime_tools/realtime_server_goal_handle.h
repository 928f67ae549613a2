#ifndef REALTIME_TOOLS_REALTIME_SERVER_GOAL_HANDLE_H
#define REALTIME_TOOLS_REALTIME_SERVER_GOAL_HANDLE_H

#include <mutex>

#include <actionlib/action_definition.h>
// The goal handle's members are defined against the action server, which it names only.
#include <actionlib/server/action_server.h>
#include <actionlib/server/server_goal_handle.h>
#include <actionlib_msgs/GoalStatus.h>
#include <ros/timer.h>

namespace realtime_tools
{
/// Lets a real-time loop end an action goal and send its feedback: the loop only records what it asks for,
/// runNonRealtime() (from a timer, say) tells the action server.
///
/// The first of succeed, abort and cancel that the loop asks for is the one carried out.
template <class Action>
class RealtimeServerGoalHandle
{
public:
  ACTION_DEFINITION(Action);

  /// The server's handle of a goal.
  typedef actionlib::ServerGoalHandle<Action> GoalHandle;

  /// The goal.
  GoalHandle gh_;
  /// A result allocated up front, for the loop to fill and pass to a set*() call.
  ResultPtr preallocated_result_;
  /// Feedback allocated up front, for the loop to fill and pass to setFeedback().
  FeedbackPtr preallocated_feedback_;

  /// Wraps gh; a result and feedback not given are allocated here.
  explicit RealtimeServerGoalHandle(GoalHandle& gh, const ResultPtr& preallocated_result = ResultPtr(),
                                    const FeedbackPtr& preallocated_feedback = FeedbackPtr())
    : gh_(gh)
    , preallocated_result_(preallocated_result ? preallocated_result : ResultPtr(new Result))
    , preallocated_feedback_(preallocated_feedback ? preallocated_feedback : FeedbackPtr(new Feedback))
  {
  }

  /// Asks to abort the goal, with result if given.
  void setAborted(ResultConstPtr result = ResultConstPtr())
  {
    request(ABORT, result);
  }

  /// Asks to cancel the goal (done once the client has asked for it), with result if given.
  void setCanceled(ResultConstPtr result = ResultConstPtr())
  {
    request(CANCEL, result);
  }

  /// Asks to mark the goal succeeded, with result if given.
  void setSucceeded(ResultConstPtr result = ResultConstPtr())
  {
    request(SUCCEED, result);
  }

  /// Asks to send feedback while the goal is active; a newer feedback replaces one not yet sent.
  void setFeedback(FeedbackConstPtr feedback = FeedbackConstPtr())
  {
    std::lock_guard<std::mutex> guard(mutex_);
    feedback_ = feedback;
  }

  /// True if the handle holds a goal.
  bool valid()
  {
    return gh_.getGoal() != nullptr;
  }

  /// Tells the action server what the loop asked for, as far as the goal's status allows it.
  void runNonRealtime(const ros::TimerEvent& /*event*/)
  {
    if (!valid())
    {
      return;
    }
    Request request;
    ResultConstPtr result;
    FeedbackConstPtr feedback;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      request = request_;
      result = result_;
      feedback.swap(feedback_);
    }
    const uint8_t status = gh_.getGoalStatus().status;
    const bool active = status == actionlib_msgs::GoalStatus::ACTIVE;
    const bool preempting = status == actionlib_msgs::GoalStatus::PREEMPTING;
    // Feedback goes first: once the goal has ended, the client takes none.
    if (feedback && active)
    {
      gh_.publishFeedback(*feedback);
    }
    const Result empty;
    if (request == ABORT && (active || preempting))
    {
      gh_.setAborted(result ? *result : empty);
    }
    else if (request == CANCEL && preempting)
    {
      gh_.setCanceled(result ? *result : empty);
    }
    else if (request == SUCCEED && (active || preempting))
    {
      gh_.setSucceeded(result ? *result : empty);
    }
  }

private:
  /// What the loop has asked for.
  enum Request
  {
    NONE,
    ABORT,
    CANCEL,
    SUCCEED
  };

  /// Records request and result unless an earlier request stands.
  void request(Request request, const ResultConstPtr& result)
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (request_ == NONE)
    {
      request_ = request;
      result_ = result;
    }
  }

  /// The first request.
  Request request_ = NONE;
  /// Its result, or null.
  ResultConstPtr result_;
  /// Feedback not yet sent, or null.
  FeedbackConstPtr feedback_;
  /// Guards the requests; held only to copy them.
  std::mutex mutex_;
};

}  // namespace realtime_tools

#endif  // REALTIME_TOOLS_REALTIME_SERVER_GOAL_HANDLE_H
