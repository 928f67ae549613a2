#ifndef KESTREL_ROBOT_SIM_SCRIPT_SESSION_H
#define KESTREL_ROBOT_SIM_SCRIPT_SESSION_H

#include <kestrel_robot_sim/connection.h>

#include <string>

namespace kestrel_robot_sim
{
/// One connection to the script port: it carries one script, complete when the sender closes its side.
class ScriptSession
{
public:
  /// Not real-time safe.
  ScriptSession(int fd, std::string peer);

  /// The socket. Real-time safe.
  Connection& connection()
  {
    return connection_;
  }
  /// Reads what arrived; true once the script is complete. A script longer than 1 MiB is refused and its
  /// connection closed. Not real-time safe.
  bool onEvent(short revents);
  /// The complete script text. Real-time safe.
  const std::string& text()
  {
    return connection_.input();
  }

private:
  Connection connection_;
};
}  // namespace kestrel_robot_sim

#endif
