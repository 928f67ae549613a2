#ifndef KESTREL_CONTROLLERS_GOAL_STATUS_H
#define KESTREL_CONTROLLERS_GOAL_STATUS_H

#include <kestrel_controllers/robot_status.h>
#include <kestrel_controllers/tolerances.h>

#include <atomic>

namespace kestrel_controllers
{
/// What became of a goal.
enum class GoalOutcome
{
  RUNNING,
  SUCCEEDED,
  PATH_TOLERANCE_VIOLATED,
  GOAL_TOLERANCE_VIOLATED,
  REPLACED,
  CANCELED,
  CONTROLLER_STOPPED,
  ROBOT_STOPPED
};

/// The state of one action goal, shared between the control loop, which decides its outcome, and the action
/// server, which asks for a cancel and reports the outcome. Lock-free.
class GoalStatus
{
public:
  /// Asks the loop to stop following the goal. Real-time safe.
  void requestCancel()
  {
    cancel_requested_.store(true);
  }
  /// Whether a cancel was asked for. Real-time safe.
  bool cancelRequested() const
  {
    return cancel_requested_.load();
  }
  /// Records the outcome (with the violation for the tolerance outcomes); only the first one counts. Only one
  /// thread at a time may decide a goal: the loop while it knows the goal, otherwise the action server.
  /// Real-time safe.
  void finish(GoalOutcome outcome, const ToleranceViolation& violation = ToleranceViolation())
  {
    if (decided())
    {
      return;
    }
    violation_ = violation;
    outcome_.store(outcome, std::memory_order_release);
  }
  /// Records that the robot stopped carrying commands out, and why; only the first outcome counts, as above.
  /// Real-time safe.
  void finish(RobotStopCause cause)
  {
    if (decided())
    {
      return;
    }
    stop_cause_ = cause;
    outcome_.store(GoalOutcome::ROBOT_STOPPED, std::memory_order_release);
  }
  /// The outcome so far. Real-time safe.
  GoalOutcome outcome() const
  {
    return outcome_.load(std::memory_order_acquire);
  }
  /// The violation of a tolerance outcome; valid once `outcome` has returned it. Real-time safe.
  const ToleranceViolation& violation() const
  {
    return violation_;
  }
  /// Why the robot stopped; valid once `outcome` has returned ROBOT_STOPPED. Real-time safe.
  RobotStopCause stopCause() const
  {
    return stop_cause_;
  }

private:
  /// Whether an outcome was recorded; read by the deciding thread only.
  bool decided() const
  {
    return outcome_.load(std::memory_order_relaxed) != GoalOutcome::RUNNING;
  }

  /// Set by the action server, read by the loop.
  std::atomic<bool> cancel_requested_{ false };
  /// Written last by the deciding thread, so that the violation or the cause is complete when it is seen.
  std::atomic<GoalOutcome> outcome_{ GoalOutcome::RUNNING };
  /// Which joint broke which tolerance.
  ToleranceViolation violation_;
  /// Why the robot stopped carrying commands out.
  RobotStopCause stop_cause_ = RobotStopCause::NONE;
};
}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_GOAL_STATUS_H
