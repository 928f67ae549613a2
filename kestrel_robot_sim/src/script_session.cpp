/*
 * Gathers a connection's bytes as one script, with onEvent() reporting when the peer has closed.
 */
#include <kestrel_robot_sim/script_session.h>

namespace kestrel_robot_sim
{
namespace
{
constexpr size_t kMaxScript = 1 << 20;
}

ScriptSession::ScriptSession(int fd, std::string peer) : connection_(fd, std::move(peer), 0)
{
}

bool ScriptSession::onEvent(short /*revents*/)
{
  // Reading one byte past the limit tells a script that is too long from one of exactly 1 MiB.
  if (connection_.receive(kMaxScript + 1) && connection_.input().size() > kMaxScript)
  {
    connection_.close("script longer than 1 MiB refused");
  }
  return connection_.peerClosed();
}
}  // namespace kestrel_robot_sim
