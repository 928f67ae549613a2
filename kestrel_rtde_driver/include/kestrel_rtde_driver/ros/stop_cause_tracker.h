#ifndef KESTREL_RTDE_DRIVER_ROS_STOP_CAUSE_TRACKER_H
#define KESTREL_RTDE_DRIVER_ROS_STOP_CAUSE_TRACKER_H

#include <kestrel_rtde_driver/kestrel/program_stop.h>

#include <kestrel_controllers/robot_status.h>

namespace kestrel_driver
{
/// What the control loop knows of the program and the robot in one cycle.
struct ProgramObservation
{
  bool program_running;  ///< the node may command the robot: the program is connected and control not handed back
  bool handed_back;      ///< "hand_back_control" ended the node's control since the program last started
  ProgramStop how;       ///< how the program's command connection last ended, kept past a successor's connect
  bool sample_arrived;   ///< this cycle's read got a sample, usable or not
  bool robot_lost;       ///< the robot does not answer on RTDE: a reconnection failed or samples stay away too long
};

/// Keeps the robot status that controllers read in line with the control loop's observations; called by that loop
/// alone, before the controllers' update, so that they see a stop in the cycle that noticed it. The cause is NONE
/// exactly while the program runs and the robot answers; otherwise the most telling reason, fixed when the program
/// stops: a robot gone at that moment (no sample came with the close), control handed back, a broken command
/// connection, or a stop on the robot.
class StopCauseTracker
{
public:
  /// Writes into status, which must outlive the tracker. Real-time safe.
  explicit StopCauseTracker(kestrel_controllers::RobotStatus& status);

  /// Takes one cycle's observation. Real-time safe: allocates nothing, locks nothing.
  void update(const ProgramObservation& now);
  /// The program ran in the last observation, so the controllers may hold a goal that has not seen it stop.
  /// Real-time safe.
  bool wasRunning() const
  {
    return was_running_;
  }

private:
  kestrel_controllers::RobotStatus& status_;
  /// The program ran in the previous cycle.
  bool was_running_ = false;
  /// Why the program last stopped.
  kestrel_controllers::RobotStopCause stopped_ = kestrel_controllers::RobotStopCause::PROGRAM_NOT_RUNNING;
};
}  // namespace kestrel_driver

#endif
