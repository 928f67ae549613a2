#ifndef KESTREL_ROBOT_SIM_PROBE_SIM_PROCESS_H
#define KESTREL_ROBOT_SIM_PROBE_SIM_PROCESS_H

#include <sys/types.h>

#include <csignal>
#include <string>
#include <vector>

namespace probe
{
/// The simulator executable run as a child process; its stderr goes to a log file.
class SimProcess
{
public:
  /// Starts kestrel_robot_sim --address address plus args and waits until its dashboard port accepts.
  SimProcess(const std::string& address, const std::vector<std::string>& args = {});
  /// Stops it with SIGTERM if it still runs.
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  /// True when the dashboard port accepted a connection after start.
  bool ready() const
  {
    return ready_;
  }
  /// Sends the signal and waits: the exit code, 128 + n when signal n ended it, -1 on time-out.
  int stop(int signal = SIGTERM, int timeout_ms = 5000);
  /// The file that holds its stderr.
  const std::string& logPath() const
  {
    return log_path_;
  }

  /// Runs the executable with args to its end: the exit code, -1 on time-out; output gets stdout and stderr.
  static int run(const std::vector<std::string>& args, std::string& output, int timeout_ms = 5000);

private:
  pid_t pid_ = -1;
  bool ready_ = false;
  std::string log_path_;
};
}  // namespace probe

#endif
