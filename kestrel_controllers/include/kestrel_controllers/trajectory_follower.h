#ifndef KESTREL_CONTROLLERS_TRAJECTORY_FOLLOWER_H
#define KESTREL_CONTROLLERS_TRAJECTORY_FOLLOWER_H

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
/// such a position is never held. `hold`, `update`, `halt` and `stop` belong to the loop and allocate nothing;
/// `submit` and `withdraw` may be called from any other thread.
class TrajectoryFollower
{
public:
  /// For `joints` joints; cancels and empty trajectories ramp to a stop within `stop_duration` seconds of
  /// trajectory time, or hold the measured positions when it is zero. Not real-time safe.
  TrajectoryFollower(std::size_t joints, double stop_duration);

  /// Hands `command` to the loop; it takes effect at its start time, and the goal being followed counts as
  /// replaced from the next cycle on (its motion goes on until then). A command still waiting is dropped and its
  /// goal counts as replaced. An empty trajectory stops where the arm is; its goal succeeds once it stands there. Not real-time safe (waits for the hand-over's lock, frees).
  void submit(std::unique_ptr<TrajectoryCommand> command);
  /// Takes back the command of `status` if it has not taken effect yet. Not real-time safe.
  std::unique_ptr<TrajectoryCommand> withdraw(const GoalStatus& status);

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
  /// Gives up the goal being followed and one still waiting, as the controller stops. Real-time safe.
  void stop();

  /// Writes into `out` (all quantities sized) the desired state `ahead` seconds (negative: ago) after the last
  /// cycle, as the trajectory being followed gives it if the speed scaling stays as it was; a trajectory still
  /// waiting is not seen. Real-time safe.
  void predict(double ahead, TrajectoryPoint& out) const;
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
  /// Makes the waiting command current and starts following it from the present state, `actual` measured.
  void begin(TrajectoryCommand& command, const TrajectoryPoint& actual);
  /// Comes to a stop within the stop duration, or holds the measured positions in `actual` when it is zero.
  void stopHere(const TrajectoryPoint& actual);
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
  /// The speed scaling of the last cycle.
  double scaling_ = 0.0;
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
