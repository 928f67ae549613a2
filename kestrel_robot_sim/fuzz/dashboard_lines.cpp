// What an operator sends on a dashboard connection: every answer line has one of the dashboard's forms, with an
// RTDE client connected so that the faults have someone to hit.
#include "session_peer.h"

#include <kestrel_robot_sim/dashboard.h>
#include <kestrel_robot_sim/dashboard_session.h>

#include <sys/un.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
using namespace kestrel_robot_sim;

/// A listening local socket of an abstract name of this process: no port to run out of in a million runs.
int listenLocally(sockaddr_un& address)
{
  address.sun_family = AF_UNIX;
  const std::string name = "kestrel_fuzz_rtde_" + std::to_string(getpid());
  name.copy(address.sun_path + 1, sizeof(address.sun_path) - 2);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 1) != 0)
  {
    std::abort();
  }
  return fd;
}

/// Connects an RTDE client to the server's socket and lets the server accept it.
int connectClient(RTDEServer& server, const sockaddr_un& address)
{
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
  {
    std::abort();
  }
  server.accept();
  return fd;
}

bool isAnswer(const std::string& line)
{
  return line.rfind("ok", 0) == 0 || line.rfind("error: ", 0) == 0 || line.rfind("unknown command", 0) == 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  PiMutex mutex;
  Robot robot{ RobotConfig{} };
  sockaddr_un address{};
  RTDEServer rtde(listenLocally(address), robot, Options{});
  const int client = connectClient(rtde, address);
  CommandLink link("127.0.0.1");
  const PacerStats timing;
  ScriptRecord scripts;
  scripts.add(std::string(reinterpret_cast<const char*>(data), size));
  Dashboard dashboard(DashboardTargets{ mutex, robot, rtde, link, timing, scripts });

  SessionPeer peer;
  DashboardSession session(peer.sessionFd(), "fuzz", dashboard);
  const std::string answers = peer.exchange(session, data, size, [&] { rtde.broadcast(robot.step()); });
  // A closing session drops what it could not send yet, so only whole lines count.
  for (size_t begin = 0, end; (end = answers.find('\n', begin)) != std::string::npos; begin = end + 1)
  {
    if (!isAnswer(answers.substr(begin, end - begin)))
    {
      std::abort();
    }
  }
  close(client);
  return 0;
}
