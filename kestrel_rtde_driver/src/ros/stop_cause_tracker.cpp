#include <kestrel_rtde_driver/ros/stop_cause_tracker.h>

namespace kestrel_driver
{
using kestrel_controllers::RobotStopCause;

StopCauseTracker::StopCauseTracker(kestrel_controllers::RobotStatus& status) : status_(status)
{
}

void StopCauseTracker::update(const ProgramObservation& now)
{
  if (was_running_ && !now.program_running)
  {
    if (now.handed_back)
    {
      stopped_ = RobotStopCause::CONTROL_HANDED_BACK;
    }
    else if (now.robot_lost || !now.sample_arrived)
    {
      // A robot that dies closes the command connection as a program end would; only the silence tells them apart.
      stopped_ = RobotStopCause::ROBOT_CONNECTION_LOST;
    }
    else if (now.how == ProgramStop::CONNECTION_LOST)
    {
      stopped_ = RobotStopCause::COMMAND_CONNECTION_LOST;
    }
    else
    {
      stopped_ = RobotStopCause::PROGRAM_STOPPED;
    }
  }
  was_running_ = now.program_running;
  if (now.robot_lost)
  {
    status_.setStopCause(RobotStopCause::ROBOT_CONNECTION_LOST);
  }
  else
  {
    status_.setStopCause(now.program_running ? RobotStopCause::NONE : stopped_);
  }
}
}  // namespace kestrel_driver
