#ifndef KESTREL_ROBOT_SIM_DASHBOARD_H
#define KESTREL_ROBOT_SIM_DASHBOARD_H

#include <kestrel_robot_sim/command_link.h>
#include <kestrel_robot_sim/connection.h>
#include <kestrel_robot_sim/pacer.h>
#include <kestrel_robot_sim/pi_mutex.h>
#include <kestrel_robot_sim/robot.h>
#include <kestrel_robot_sim/rtde_server.h>
#include <kestrel_robot_sim/script_record.h>

#include <string>
#include <string_view>
#include <vector>

namespace kestrel_robot_sim
{
/// The answer to one dashboard line.
struct DashboardAnswer
{
  std::string line;  ///< without the newline
  bool close;        ///< the connection ends after the answer

  /// Sends the line and its newline, then closes when asked to. Not real-time safe.
  void deliver(Connection& connection) const;
};

/// What the dashboard's commands act on; all but scripts are guarded by mutex.
struct DashboardTargets
{
  PiMutex& mutex;
  Robot& robot;
  RTDEServer& rtde;
  CommandLink& link;
  const PacerStats& timing;
  const ScriptRecord& scripts;  ///< touched by the dashboard's thread only
};

/// The dashboard commands: operating the robot, queries for tests and fault injection.
class Dashboard
{
public:
  /// Not real-time safe.
  explicit Dashboard(const DashboardTargets& targets);

  /// Carries out one command line; every line gets exactly one answer. Not real-time safe.
  DashboardAnswer execute(std::string_view line);

  /// The first word of every command, in the order of the table that execute() follows; the documentation and
  /// the fuzz dictionary are checked against it. Not real-time safe.
  static std::vector<std::string> commandNames();

private:
  using Words = std::vector<std::string_view>;
  /// One command: its usage, how many arguments it takes and what it does.
  struct Command
  {
    const char* name;
    const char* arguments;  ///< for the usage error
    size_t min_args;
    size_t max_args;
    bool logged;            ///< changes something, so worth a log line
    std::string (Dashboard::*run)(const Words& args);  ///< the answer, "" when the arguments do not parse
  };
  static const Command kCommands[];

  std::string play(const Words& args);
  std::string pause(const Words& args);
  std::string stop(const Words& args);
  std::string power(const Words& args);
  std::string brake(const Words& args);
  std::string unlock(const Words& args);
  std::string load(const Words& args);
  std::string robotMode(const Words& args);
  std::string safetyMode(const Words& args);
  std::string programState(const Words& args);
  std::string getLoadedProgram(const Words& args);
  std::string protectiveStop(const Words& args);
  std::string speedScaling(const Words& args);
  std::string speedSlider(const Words& args);
  std::string runtimeState(const Words& args);
  std::string programRunning(const Words& args);
  std::string scripts(const Words& args);
  std::string joints(const Words& args);
  std::string setJoints(const Words& args);
  std::string blockJoint(const Words& args);
  std::string releaseJoint(const Words& args);
  std::string setDigitalInput(const Words& args);
  std::string setAnalogInput(const Words& args);
  std::string outputs(const Words& args);
  std::string dropRTDE(const Words& args);
  std::string stallRTDE(const Words& args);
  std::string garbageRTDE(const Words& args);
  std::string overrideField(const Words& args);
  std::string dropCommand(const Words& args);
  std::string timing(const Words& args);
  std::string quit(const Words& args);

  DashboardTargets t_;
};
}  // namespace kestrel_robot_sim

#endif
