/*
 * Runs the simulator as a child process and controls it from outside. The SimulatedRobot
 * constructor spawns the child and waits until its dashboard port accepts a connection;
 * dashboard() then opens a new connection for each command, and stop() ends and reaps the child,
 * at the latest from the destructor. run() is the one-shot variant: it waits for the process to
 * end and hands back what it printed.
 */
#include <kestrel_robot_sim/launcher/line_client.h>
#include <kestrel_robot_sim/launcher/simulated_robot.h>
#include <kestrel_robot_sim/launcher/socket_io.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace kestrel_robot_sim
{
namespace launcher
{
namespace
{
/// How long a simulator may take to open its dashboard port, also on a loaded machine.
constexpr int kStartTimeoutMs = 10000;

/// Where the simulators' logs go: away from /tmp while a test run has a ROS home of its own.
std::string logDirectory()
{
  if (const char* dir = std::getenv("ROS_LOG_DIR"))
  {
    return dir;
  }
  if (const char* home = std::getenv("ROS_HOME"))
  {
    const std::string dir = std::string(home) + "/log";
    mkdir(dir.c_str(), 0755);
    return dir;
  }
  return "/tmp";
}

// Returns at once with the child's pid; stdout and stderr of the child both go to output_path,
// which is truncated first.
pid_t spawn(const std::vector<std::string>& args, const std::string& output_path)
{
  const pid_t pid = fork();
  if (pid == 0)
  {
    const int out = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    std::vector<char*> argv;
    std::string program = KESTREL_ROBOT_SIM_EXECUTABLE;
    argv.push_back(&program[0]);
    std::vector<std::string> copies(args);
    for (auto& arg : copies)
    {
      argv.push_back(&arg[0]);
    }
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  return pid;
}

/// The exit code of pid, 128 + n for a signal, -1 when it has not ended within timeout_ms.
int waitExit(pid_t pid, int timeout_ms)
{
  const double deadline = nowMs() + timeout_ms;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0)
  {
    if (nowMs() > deadline)
    {
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
}  // namespace

SimulatedRobot::SimulatedRobot(const std::string& address, const std::vector<std::string>& options)
  : address_(address), log_path_(logDirectory() + "/kestrel_robot_sim_" + address + ".log")
{
  std::vector<std::string> all = { "--address", address };
  all.insert(all.end(), options.begin(), options.end());
  pid_ = spawn(all, log_path_);
  // The child reads the port from its own arguments; it is picked out here too so that this side
  // connects to the same one. A later --dashboard-port overrides an earlier one.
  for (size_t i = 0; i + 1 < options.size(); ++i)
  {
    dashboard_port_ =
        options[i] == "--dashboard-port" ? static_cast<uint16_t>(std::stoi(options[i + 1])) : dashboard_port_;
  }
  const int fd = connectTcp(address, dashboard_port_, kStartTimeoutMs);
  ready_ = fd >= 0;
  if (ready_)
  {
    close(fd);
  }
}

SimulatedRobot::~SimulatedRobot()
{
  stop();
}

std::string SimulatedRobot::dashboard(const std::string& command) const
{
  LineClient client;
  return client.connect(address_, dashboard_port_, 0) ? client.request(command) : "";
}

int SimulatedRobot::stop(int signal, int timeout_ms)
{
  if (pid_ <= 0)
  {
    return -1;
  }
  kill(pid_, signal);
  const int code = waitExit(pid_, timeout_ms);
  // SIGKILL cannot be caught, and the second wait reaps the child; the caller still gets -1.
  if (code == -1)
  {
    kill(pid_, SIGKILL);
    waitExit(pid_, timeout_ms);
  }
  // Makes a second call, such as the destructor's after an explicit stop, return early instead of
  // signalling a pid that may belong to another process by then.
  pid_ = -1;
  return code;
}

int SimulatedRobot::run(const std::vector<std::string>& args, std::string& output, int timeout_ms)
{
  char path[] = "/tmp/kestrel_robot_sim_run_XXXXXX";
  close(mkstemp(path));
  const pid_t pid = spawn(args, path);
  const int code = waitExit(pid, timeout_ms);
  if (code == -1)
  {
    kill(pid, SIGKILL);
    waitExit(pid, timeout_ms);
  }
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  output = text.str();
  unlink(path);
  return code;
}
}  // namespace launcher
}  // namespace kestrel_robot_sim
