#include <kestrel_controllers/trajectory_follower.h>

#include <kestrel_controllers/all_finite.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kestrel_controllers
{
TrajectoryFollower::TrajectoryFollower(std::size_t joints, double stop_duration)
  : stop_(Trajectory::stopRamp(joints))
  , stop_duration_(stop_duration)
  , state_(joints)
  , desired_(joints)
  , error_(joints)
  , rest_(joints)
{
  // Points active_ at the stop ramp, so that there is something to sample before any command
  // arrives.
  rampToStop(rest_, 0.0);
}

ControllerRun::Id TrajectoryFollower::run() const
{
  return run_.current();
}

void TrajectoryFollower::submit(std::unique_ptr<TrajectoryCommand> command)
{
  const ControllerRun::Id run = command->run;
  // Checked under the hand-over's lock, so that a command never displaces one of a later run.
  const bool offered = handover_.offerIf(command, [this, run] { return run == run_.current(); });
  // `command` is now the one displaced, or this one when its run is over.
  if (command && command->status)
  {
    const bool live = offered && command->run == run_.current();
    command->status->finish(live ? GoalOutcome::REPLACED : GoalOutcome::CONTROLLER_STOPPED);
  }
}

void TrajectoryFollower::dropStale()
{
  const std::unique_ptr<TrajectoryCommand> stale =
      handover_.withdrawIf([this](const TrajectoryCommand& c) { return c.run != run_.current(); });
  if (stale && stale->status)
  {
    stale->status->finish(GoalOutcome::CONTROLLER_STOPPED);
  }
}

void TrajectoryFollower::start()
{
  stop();  // a start while running restarts: the goals of the run before end as at a stop
  run_.start();
}

std::unique_ptr<TrajectoryCommand> TrajectoryFollower::withdraw(const GoalStatus& status)
{
  return handover_.withdrawIf([&status](const TrajectoryCommand& c) { return c.status.get() == &status; });
}

void TrajectoryFollower::hold(const std::vector<double>& position)
{
  // Non-finite positions leave no setpoint at all, and hasCommand() then keeps the caller from
  // writing one.
  has_command_ = allFinite(position);
  if (has_command_)
  {
    std::copy(position.begin(), position.end(), rest_.position.begin());
    rampToStop(rest_, 0.0);
  }
}

void TrajectoryFollower::holdMeasured(const TrajectoryPoint& actual)
{
  for (std::size_t j = 0; j < rest_.position.size(); ++j)
  {
    // A joint without a finite reading stays at its last setpoint, while the others move to where
    // they are.
    rest_.position[j] = std::isfinite(actual.position[j]) ? actual.position[j] : state_.position[j];
  }
  rampToStop(rest_, 0.0);
}

void TrajectoryFollower::rampToStop(const TrajectoryPoint& from, double duration)
{
  // `from` may be state_ itself, so the ramp is fitted before sample() overwrites it.
  stop_.rampToStop(from, duration);
  active_ = &stop_;
  time_ = 0.0;
  active_->sample(time_, state_);
}

void TrajectoryFollower::begin(TrajectoryCommand& command, const TrajectoryPoint& actual)
{
  if (command.run != run_.current())
  {
    if (command.status)
    {
      command.status->finish(GoalOutcome::CONTROLLER_STOPPED);
    }
    stopHere(actual);
    return;
  }
  if (command.trajectory.empty())
  {
    stopHere(actual);
  }
  else
  {
    command.trajectory.begin(state_);
    active_ = &command.trajectory;
    time_ = 0.0;
  }
  goal_ = command.status.get();
}

void TrajectoryFollower::stopHere(const TrajectoryPoint& actual)
{
  if (stop_duration_ > 0.0)
  {
    rampToStop(state_, stop_duration_);
  }
  else
  {
    // Not where the arm should be but where it is, so that an arm that lags or stands against an obstacle is no
    // longer driven on.
    holdMeasured(actual);
  }
}

void TrajectoryFollower::finishGoal(GoalOutcome outcome, const ToleranceViolation& violation)
{
  if (goal_)
  {
    goal_->finish(outcome, violation);
    goal_ = nullptr;
  }
}

void TrajectoryFollower::update(const ros::Time& now, double period, double scaling, const TrajectoryPoint& actual)
{
  const bool measured = allFinite(actual.position) && allFinite(actual.velocity);
  if (measured && !has_command_)
  {
    hold(actual.position);
  }
  if (!measured)
  {
    // Without a measurement nothing can be checked, so the trajectory waits for the next one.
    sample(0.0, actual);
    return;
  }
  scaling = std::min(1.0, std::max(0.0, scaling));  // in this order, a NaN gives 0
  const bool taken = handover_.takeIf(
      [this, &now](const TrajectoryCommand& next) {
        // A newer trajectory replaces the goal at once; the motion goes on until the newer one starts. One from a
        // run that is over is taken at once, only to be dropped.
        finishGoal(GoalOutcome::REPLACED);
        return next.start <= now || next.run != run_.current();
      },
      current_);
  if (taken)
  {
    begin(*current_, actual);
  }
  if (goal_ && goal_->cancelRequested())
  {
    finishGoal(GoalOutcome::CANCELED);
    stopHere(actual);
  }

  scaling_ = scaling;
  time_ += period * scaling;
  sample(scaling, actual);
  if (goalFailed())
  {
    // A joint that cannot follow (blocked, or pushed away) is not driven on: stop where the arm is.
    hold(actual.position);
    sample(scaling, actual);
  }
}

void TrajectoryFollower::sample(double scaling, const TrajectoryPoint& actual)
{
  active_->sample(time_, state_);
  desired_.time = time_;
  for (std::size_t j = 0; j < state_.position.size(); ++j)
  {
    desired_.position[j] = state_.position[j];
    // Slowing time by a factor scales velocity once and acceleration twice: at 0.5, 1 rad/s
    // becomes 0.5 and 2 rad/s² becomes 0.5. state_ keeps the unscaled values, from which ramps and
    // new trajectories start.
    desired_.velocity[j] = state_.velocity[j] * scaling;
    desired_.acceleration[j] = state_.acceleration[j] * scaling * scaling;
    if (std::isfinite(actual.position[j]) && std::isfinite(actual.velocity[j]))
    {
      error_.position[j] = desired_.position[j] - actual.position[j];
      error_.velocity[j] = desired_.velocity[j] - actual.velocity[j];
    }
  }
}

bool TrajectoryFollower::goalFailed()
{
  if (!goal_)
  {
    return false;
  }
  const Tolerances& tolerances = current_->tolerances;
  const double end = active_->endTime();
  ToleranceViolation violation;
  if (time_ < end)
  {
    if (withinTolerances(error_, tolerances.path, violation))
    {
      return false;
    }
    finishGoal(GoalOutcome::PATH_TOLERANCE_VIOLATED, violation);
    return true;
  }
  if (withinTolerances(error_, tolerances.goal, violation))
  {
    finishGoal(GoalOutcome::SUCCEEDED);
    return false;
  }
  if (tolerances.goal_time > 0.0 && time_ - end > tolerances.goal_time)
  {
    finishGoal(GoalOutcome::GOAL_TOLERANCE_VIOLATED, violation);
    return true;
  }
  return false;
}

// Ends the followed goal and the waiting one alike. Taking the waiting command overwrites
// current_, so callers must point active_ at the stop ramp afterwards.
template <class Finish>
void TrajectoryFollower::endAll(Finish finish)
{
  if (goal_)
  {
    finish(*goal_);
    goal_ = nullptr;
  }
  // The start time is ignored here, so no waiting command is left to begin later.
  if (handover_.takeIf([](const TrajectoryCommand&) { return true; }, current_) && current_->status)
  {
    finish(*current_->status);
  }
}

void TrajectoryFollower::halt(RobotStopCause cause, const TrajectoryPoint& actual)
{
  endAll([cause](GoalStatus& goal) { goal.finish(cause); });
  if (has_command_)
  {
    holdMeasured(actual);
  }
  else
  {
    hold(actual.position);
  }
  sample(0.0, actual);
}

void TrajectoryFollower::stop()
{
  run_.stop();
  endAll([](GoalStatus& goal) { goal.finish(GoalOutcome::CONTROLLER_STOPPED); });
  rampToStop(state_, 0.0);
}

void TrajectoryFollower::predict(double ahead, TrajectoryPoint& out) const
{
  active_->sample(time_ + ahead * scaling_, out);
  for (std::size_t j = 0; j < out.position.size(); ++j)
  {
    out.velocity[j] *= scaling_;
    out.acceleration[j] *= scaling_ * scaling_;
  }
}

bool TrajectoryFollower::hasCommand() const
{
  return has_command_;
}

const std::vector<double>& TrajectoryFollower::command() const
{
  return state_.position;
}

const TrajectoryPoint& TrajectoryFollower::desired() const
{
  return desired_;
}

const TrajectoryPoint& TrajectoryFollower::error() const
{
  return error_;
}
}  // namespace kestrel_controllers
