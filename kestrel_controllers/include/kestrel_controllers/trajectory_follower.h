#ifndef KESTREL_CONTROLLERS_TRAJECTORY_FOLLOWER_H
#define KESTREL_CONTROLLERS_TRAJECTORY_FOLLOWER_H

#include <kestrel_controllers/controller_run.h>
#include <kestrel_controllers/realtime_handover.h>
#include <kestrel_controllers/robot_status.h>
#include <kestrel_controllers/trajectory.h>
#include <kestrel_controllers/trajectory_command.h>
#include <kestrel_controllers/trajectory_point.h>

#include <ros/time.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace kestrel_controllers
{
/// Follows trajectory commands in the control loop. Its trajectory time advances by the period times the robot's
/// speed scaling, so it stands still while the robot pauses and slows down with it; tolerances are checked in that
/// time. A measured state that is not finite counts as no measurement: the time stands still, no goal is decided and
/// such a position is never held. A command takes effect only in the run of the controller it was checked in (see
/// `run`): one from before a stop never does. `start`, `hold`, `update`, `halt` and `stop` belong to the loop and
/// allocate nothing; `run`, `submit`, `withdraw` and `dropStale` may be called from any other thread.
class TrajectoryFollower
{
public:
  /// For `joints` joints; cancels ramp to a stop within `stop_duration` seconds of trajectory time. Not real-time
  /// safe.
  TrajectoryFollower(std::size_t joints, double stop_duration);

  /// The run in which commands are checked now, for `TrajectoryCommand::run`; `ControllerRun::none` after a stop
  /// until the next start. The follower begins in run 0. Real-time safe.
  ControllerRun::Id run() const;
  /// Hands `command` to the loop; it takes effect at its start time. A command still waiting is dropped and its
  /// goal counts as replaced. When the run of `command` is over, it is dropped instead and its goal ends as
  /// controller_stopped. Not real-time safe (waits for the hand-over's lock, frees).
  void submit(std::unique_ptr<TrajectoryCommand> command);
  /// Takes back the command of `status` if it has not taken effect yet. Not real-time safe.
  std::unique_ptr<TrajectoryCommand> withdraw(const GoalStatus& status);
  /// Ends the goal of a command still waiting from a run that is over (when the stop found the hand-over busy),
  /// and frees it. Not real-time safe.
  void dropStale();

  /// Begins a new run, first ending one that goes on as `stop` does; commands checked before it never take effect.
  /// Real-time safe.
  void start();
  /// Holds `position` from now on, leaving any goal as it is. If a position is not finite, there is nothing to
  /// command until the next cycle with a finite measurement, whose positions are held then. Real-time safe.
  void hold(const std::vector<double>& position);
  /// One control cycle at `now`, `period` seconds after the last, at speed `scaling` (a fraction of full
  /// speed; NaN and negative count as 0, above 1 as 1), with the measured positions and velocities in `actual`.
  /// Afterwards `command` is what to send, if `hasCommand`. Real-time safe.
  void update(const ros::Time& now, double period, double scaling, const TrajectoryPoint& actual);
  /// One control cycle in which the robot does not carry commands out, for `cause`: ends the goal being followed
  /// and one still waiting with that cause, drops a waiting trajectory, and holds the measured positions (a joint
  /// whose measurement is not finite keeps its command). Real-time safe.
  void halt(RobotStopCause cause, const TrajectoryPoint& actual);
  /// Ends the run, and with it the goal being followed and one still waiting, as the controller stops. Real-time
  /// safe.
  void stop();

  /// Whether `command` is to be sent: false from a hold of positions that are not finite until a finite
  /// measurement came. Real-time safe.
  bool hasCommand() const;
  /// The positions to command. Real-time safe.
  const std::vector<double>& command() const;
  /// The desired state, velocities and accelerations at the current speed; time is the trajectory time.
  /// Real-time safe.
  const TrajectoryPoint& desired() const;
  /// Desired minus measured positions and velocities. Real-time safe.
  const TrajectoryPoint& error() const;

private:
  /// Makes the waiting command current and starts following it from the present state; one from a run that is
  /// over ends its goal and ramps to a stop instead.
  void begin(TrajectoryCommand& command);
  /// Ramps from the present state to a stop.
  void rampToStop(const TrajectoryPoint& from, double duration);
  /// Records the outcome of the goal being followed, if any, and stops checking it.
  void finishGoal(GoalOutcome outcome, const ToleranceViolation& violation = ToleranceViolation());
  /// Ends the goal being followed and the command still waiting with `finish` (called on each one's status).
  template <class Finish>
  void endAll(Finish finish);
  /// Holds the measured positions; a joint whose measurement is not finite keeps its command.
  void holdMeasured(const TrajectoryPoint& actual);
  /// Samples `active_` at `time_` and derives the desired state and, for the joints measured, the error from it.
  void sample(double scaling, const TrajectoryPoint& actual);
  /// Checks the goal being followed against the error; true when it failed and the arm must stop.
  bool goalFailed();

  /// Which run commands take effect in.
  ControllerRun run_;
  /// Commands waiting to take effect.
  RealtimeHandover<TrajectoryCommand> handover_;
  /// The last command taken; kept until the next one so the loop never frees it.
  std::unique_ptr<TrajectoryCommand> current_;
  /// The status of the goal being followed and checked; null when there is none.
  GoalStatus* goal_ = nullptr;
  /// Preallocated one-waypoint trajectory for stop ramps and holding.
  Trajectory stop_;
  /// What is followed: the current command's trajectory or `stop_`.
  Trajectory* active_ = nullptr;
  /// Seconds of trajectory time since `active_` took effect.
  double time_ = 0.0;
  /// Length of a stop ramp in trajectory time.
  double stop_duration_;
  /// The sample of `active_`, in trajectory time (velocities per second of trajectory time).
  TrajectoryPoint state_;
  /// `state_` at the robot's speed.
  TrajectoryPoint desired_;
  /// `desired_` minus measured.
  TrajectoryPoint error_;
  /// Measured positions with zero velocity, for holding.
  TrajectoryPoint rest_;
  /// Whether `state_` holds positions that may be sent.
  bool has_command_ = false;
};
}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_TRAJECTORY_FOLLOWER_H
