// The robot status that controllers read, cycle by cycle, from what the control loop observed.
#include <kestrel_rtde_driver/ros/stop_cause_tracker.h>

#include <gtest/gtest.h>

#include <vector>

// Each case plays its cycles into a fresh tracker and checks only the status left after the last
// one. A case therefore also proves what the tracker remembers of earlier cycles.
TEST(StopCause, IsNoneExactlyWhileTheProgramRunsAndNamesWhatEndedIt)
{
  using kestrel_controllers::RobotStopCause;
  using kestrel_driver::ProgramObservation;
  using kestrel_driver::ProgramStop;
  // The members are filled by position, and neighbouring ones are both bool, so swapping two of
  // them in ProgramObservation would still compile and quietly change what the cases mean.
  const ProgramObservation running{ true, false, ProgramStop::NONE, true, false };
  struct Case
  {
    const char* name;
    std::vector<ProgramObservation> cycles;
    RobotStopCause cause;
  };
  // Pairs of cases differ in one value to show which observation wins. ENDED_ON_ROBOT alone gives
  // PROGRAM_STOPPED; with the fourth member false in the same cycle it gives
  // ROBOT_CONNECTION_LOST; after a cycle with the second member true it stays CONTROL_HANDED_BACK.
  const std::vector<Case> cases = {
    { "before the first program start", { { false, false, ProgramStop::NONE, true, false } },
      RobotStopCause::PROGRAM_NOT_RUNNING },
    { "running", { running }, RobotStopCause::NONE },
    { "stopped on the robot", { running, { false, false, ProgramStop::ENDED_ON_ROBOT, true, false } },
      RobotStopCause::PROGRAM_STOPPED },
    { "command connection broken", { running, { false, false, ProgramStop::CONNECTION_LOST, true, false } },
      RobotStopCause::COMMAND_CONNECTION_LOST },
    { "the robot fell silent with the close", { running, { false, false, ProgramStop::ENDED_ON_ROBOT, false, false } },
      RobotStopCause::ROBOT_CONNECTION_LOST },
    { "handed back, then the watchdog ended the program",
      { running, { false, true, ProgramStop::NONE, true, false }, { false, true, ProgramStop::ENDED_ON_ROBOT, true, false } },
      RobotStopCause::CONTROL_HANDED_BACK },
    { "the robot is gone while the program is connected", { running, { true, false, ProgramStop::NONE, false, true } },
      RobotStopCause::ROBOT_CONNECTION_LOST },
    { "the robot answers again", { running, { true, false, ProgramStop::NONE, false, true }, running },
      RobotStopCause::NONE },
    { "a gone robot outranks the cause of the stop",
      { running, { false, false, ProgramStop::ENDED_ON_ROBOT, true, false },
        { false, false, ProgramStop::ENDED_ON_ROBOT, false, true } },
      RobotStopCause::ROBOT_CONNECTION_LOST },
    { "the cause of the stop stays once the robot answers again",
      { running, { false, false, ProgramStop::CONNECTION_LOST, true, false },
        { false, false, ProgramStop::CONNECTION_LOST, false, true },
        { false, false, ProgramStop::CONNECTION_LOST, true, false } },
      RobotStopCause::COMMAND_CONNECTION_LOST },
    { "a restart after a stop", { running, { false, false, ProgramStop::ENDED_ON_ROBOT, true, false }, running },
      RobotStopCause::NONE },
    { "dropped with the robot's connection, samples already back",
      { running, { false, false, ProgramStop::ROBOT_LOST, true, false } }, RobotStopCause::ROBOT_CONNECTION_LOST },
  };
  for (const Case& c : cases)
  {
    // The tracker reports through this object, so it is declared first and is destroyed after the
    // tracker.
    kestrel_controllers::RobotStatus status;
    kestrel_driver::StopCauseTracker tracker(status);
    for (const ProgramObservation& cycle : c.cycles)
    {
      tracker.update(cycle);
    }
    EXPECT_EQ(status.getStopCause(), c.cause) << c.name;
    // Running and a cause of NONE must agree in both directions. When the robot is gone while the
    // program is still connected, the status has to read as not running although the first member
    // is true.
    EXPECT_EQ(status.isProgramRunning(), c.cause == RobotStopCause::NONE) << c.name;
  }
}
