#ifndef KESTREL_ROBOT_SIM_LAUNCHER_SIMULATED_ROBOT_H
#define KESTREL_ROBOT_SIM_LAUNCHER_SIMULATED_ROBOT_H

#include <sys/types.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrel_robot_sim
{
namespace launcher
{
/// The simulator executable of this build as a child process, for tests: give each one a loopback address of its
/// own. Its output goes to a log file in ROS_LOG_DIR, else ROS_HOME/log, else /tmp.
class SimulatedRobot
{
public:
  /// Starts kestrel_robot_sim --address address plus options and waits until its dashboard port accepts. Not real-time
  /// safe.
  explicit SimulatedRobot(const std::string& address, const std::vector<std::string>& options = {});
  /// Stops it with SIGTERM if it still runs. Not real-time safe.
  ~SimulatedRobot();
  SimulatedRobot(const SimulatedRobot&) = delete;
  SimulatedRobot& operator=(const SimulatedRobot&) = delete;

  /// True when the dashboard port accepted a connection after start. Real-time safe.
  bool ready() const
  {
    return ready_;
  }
  /// The address it listens on. Real-time safe.
  const std::string& address() const
  {
    return address_;
  }
  /// Sends one dashboard command on a connection of its own; the answer line without its line end, "" when the
  /// dashboard is unreachable or does not answer. Not real-time safe.
  std::string dashboard(const std::string& command) const;
  /// Sends the signal and waits: the exit code, 128 + n when signal n ended it, -1 on time-out (then it is killed). Not
  /// real-time safe.
  int stop(int signal = SIGTERM, int timeout_ms = 5000);
  /// The file that holds its stdout and stderr. Real-time safe.
  const std::string& logPath() const
  {
    return log_path_;
  }

  /// Runs the executable with args to its end: the exit code, -1 on time-out; output gets stdout and stderr. Not
  /// real-time safe.
  static int run(const std::vector<std::string>& args, std::string& output, int timeout_ms = 5000);

private:
  /// The loopback address it listens on.
  std::string address_;
  /// The dashboard port, from --dashboard-port if the options give one.
  uint16_t dashboard_port_ = 41012;
  /// The child process; -1 once stopped.
  pid_t pid_ = -1;
  /// Whether the dashboard port accepted after start.
  bool ready_ = false;
  /// Where its output goes.
  std::string log_path_;
};
}  // namespace launcher
}  // namespace kestrel_robot_sim

#endif
