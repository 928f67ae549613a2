// What an RTDE client sends: requests of the set-up, input packages and anything else. The robot answers with
// well-framed packets of its own types, streams when asked, and never crashes.
#include "session_peer.h"

#include <kestrel_robot_sim/robot.h>
#include <kestrel_robot_sim/rtde_session.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
/// True when bytes is a sequence of packets of the types a robot sends; the last one may be cut short, since a
/// closing session drops what it could not send yet.
bool wellFramed(const std::string& bytes)
{
  const std::string types = "VvKOISPUM";
  size_t at = 0;
  while (at + 3 <= bytes.size())
  {
    const auto byte = [&bytes](const size_t i) { return static_cast<size_t>(static_cast<uint8_t>(bytes[i])); };
    const size_t size = (byte(at) << 8) | byte(at + 1);
    if (size < 3 || types.find(bytes[at + 2]) == std::string::npos)
    {
      return false;
    }
    at += size;
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  using namespace kestrel_robot_sim;
  Robot robot{ RobotConfig{} };
  // Another client writes the tool outputs, so that a recipe with them is refused as in use.
  RTDEContext context{ robot, { 5, 9, 0 }, 0.0,
                       [](std::string_view field, const void*) { return field == "tool_digital_output"; } };
  SessionPeer peer;
  RTDESession session(peer.sessionFd(), "fuzz", context);
  if (!wellFramed(peer.exchange(session, data, size, [&] { session.sendSample(robot.step()); })))
  {
    std::abort();
  }
  return 0;
}
