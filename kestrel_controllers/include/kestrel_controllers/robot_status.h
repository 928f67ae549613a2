#ifndef KESTREL_CONTROLLERS_ROBOT_STATUS_H
#define KESTREL_CONTROLLERS_ROBOT_STATUS_H

#include <atomic>
#include <limits>

namespace kestrel_controllers
{
/// Why the robot does not carry commands out; NONE while its control program runs.
enum class RobotStopCause : int
{
  NONE = 0,                 ///< The control program runs.
  PROGRAM_NOT_RUNNING,      ///< The control program has not started since the driver came up.
  PROGRAM_STOPPED,          ///< The program was stopped on the robot.
  CONTROL_HANDED_BACK,      ///< "hand_back_control" handed the robot back.
  COMMAND_CONNECTION_LOST,  ///< The program's command connection dropped.
  ROBOT_CONNECTION_LOST,    ///< The robot's data connection is gone.
};

/// A sentence naming the cause, for goal results and log lines. Real-time safe.
inline const char* describe(RobotStopCause cause)
{
  switch (cause)
  {
    case RobotStopCause::NONE:
      return "the robot program runs";
    case RobotStopCause::PROGRAM_NOT_RUNNING:
      return "the robot program is not running";
    case RobotStopCause::PROGRAM_STOPPED:
      return "the robot program was stopped on the robot";
    case RobotStopCause::CONTROL_HANDED_BACK:
      return "control was handed back to the robot";
    case RobotStopCause::COMMAND_CONNECTION_LOST:
      return "the robot program lost its command connection";
    case RobotStopCause::ROBOT_CONNECTION_LOST:
      return "the connection to the robot was lost";
  }
  return "the robot program is not running";
}

/// Whether the robot carries commands out, written by the hardware and read by controllers on any thread.
class RobotStatus
{
public:
  /// True while the control program runs. Real-time safe.
  bool isProgramRunning() const
  {
    return getStopCause() == RobotStopCause::NONE;
  }
  /// Why the program does not run, or NONE. Real-time safe.
  RobotStopCause getStopCause() const
  {
    return static_cast<RobotStopCause>(cause_.load());
  }
  /// Records that the program runs (NONE) or why it does not. Real-time safe.
  void setStopCause(RobotStopCause cause)
  {
    cause_.store(static_cast<int>(cause));
  }

  /// The largest joint position magnitude, in radians, that a command to the robot can carry. Real-time safe.
  double getCommandLimit() const
  {
    return command_limit_;
  }
  /// Sets the command limit; called once, before any controller reads it. Real-time safe.
  void setCommandLimit(double limit)
  {
    command_limit_ = limit;
  }

private:
  /// One word, so that the running flag and its cause never disagree.
  std::atomic<int> cause_{ static_cast<int>(RobotStopCause::PROGRAM_NOT_RUNNING) };
  /// Unlimited until the hardware says otherwise.
  double command_limit_ = std::numeric_limits<double>::infinity();
};
}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_ROBOT_STATUS_H
