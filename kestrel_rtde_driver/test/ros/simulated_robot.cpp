/*
 * Runs the simulator as a forked child and queries its dashboard over TCP, with a new connection
 * for each command. The constructor returns once the dashboard answers, and the destructor
 * interrupts and reaps the child.
 */
#include "simulated_robot.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace
{
constexpr uint16_t DASHBOARD_PORT = 41012;
}

SimulatedRobot::SimulatedRobot(const std::string& address, const std::vector<std::string>& options)
  : address_(address), pid_(fork())
{
  if (pid_ == 0)
  {
    std::vector<std::string> args = { "rosrun", "kestrel_robot_sim", "kestrel_robot_sim", "--address", address };
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& arg : args)
    {
      // argv points into the strings of `args`, which must not change from here on.
      argv.push_back(&arg[0]);
    }
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails; _exit skips the exit handlers and stream buffers inherited
    // from the parent.
    _exit(127);
  }
  // 200 attempts with 50 ms pauses allow at least 10 s.
  for (int attempt = 0; attempt < 200; ++attempt)
  {
    if (!dashboard("runtime_state").empty())
    {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // A throwing constructor gets no destructor call, so the child is ended and reaped here.
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  throw std::runtime_error("the simulated robot on " + address + " did not come up");
}

SimulatedRobot::~SimulatedRobot()
{
  kill(pid_, SIGINT);
  waitpid(pid_, nullptr, 0);
}

std::string SimulatedRobot::dashboard(const std::string& command) const
{
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(DASHBOARD_PORT);
  inet_pton(AF_INET, address_.c_str(), &peer.sin_addr);
  std::string answer;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof(peer)) == 0)
  {
    const std::string line = command + "\n";
    if (send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size()))
    {
      char c = 0;
      while (recv(fd, &c, 1, 0) == 1 && c != '\n')
      {
        answer.push_back(c);
      }
    }
  }
  close(fd);
  return answer;
}
