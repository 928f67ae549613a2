#ifndef KESTREL_RTDE_DRIVER_DASHBOARD_DASHBOARD_ANSWERS_H
#define KESTREL_RTDE_DRIVER_DASHBOARD_DASHBOARD_ANSWERS_H

#include <kestrel_rtde_driver/dashboard/dashboard_reply.h>

#include <cstdint>
#include <optional>
#include <string>

namespace kestrel_driver
{
namespace dashboard
{
/// A robot or safety mode as the dashboard names it.
struct ModeAnswer
{
  int32_t number;    ///< as in the robot_mode / safety_mode fields
  std::string name;  ///< upper case, e.g. RUNNING
};

/// The program state as the dashboard names it.
struct ProgramStateAnswer
{
  std::string state;    ///< STOPPING, STOPPED, PLAYING, PAUSING, PAUSED or RESUMING
  std::string program;  ///< the loaded program; empty when none is loaded
};

/// The mode of an answer "ok N NAME"; empty for any other reply. Not real-time safe: allocates.
std::optional<ModeAnswer> parseMode(const DashboardReply& reply);
/// The state of an answer "ok STATE [PROGRAM]"; empty for any other reply. Not real-time safe: allocates.
std::optional<ProgramStateAnswer> parseProgramState(const DashboardReply& reply);
/// Whether `answer` is one of the answers that the robot gives to `request` (docs/robot-protocol.md): its own
/// answers for the commands that the client's services send, "unknown command: ..." naming the request for those,
/// and any line for other requests. Not real-time safe: allocates.
bool answers(const std::string& request, const std::string& answer);
}  // namespace dashboard
}  // namespace kestrel_driver

#endif
