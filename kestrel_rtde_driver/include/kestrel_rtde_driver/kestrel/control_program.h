#ifndef KESTREL_RTDE_DRIVER_KESTREL_CONTROL_PROGRAM_H
#define KESTREL_RTDE_DRIVER_KESTREL_CONTROL_PROGRAM_H

#include <kestrel_rtde_driver/kestrel/tool_communication.h>

#include <cstdint>
#include <string>

namespace kestrel_driver
{
/// The watchdog for the first command frame, in ms: the node may take seconds from connecting to its first cycle.
constexpr uint32_t kFirstFrameWatchdogMs = 10000;

/// What the markers of the control program template stand for.
struct ControlProgramSettings
{
  std::string command_host;
  uint16_t command_port;
  uint32_t first_frame_watchdog_ms;
  const ToolCommSetup* tool_comm;  ///< null when tool communication is off
};

/// The template with every marker replaced. KestrelException naming path when a required marker is missing
/// ({{COMMAND_HOST}}, {{COMMAND_PORT}}, and {{TOOL_COMMUNICATION}} when tool settings are given) or a marker is
/// unknown. Not real-time safe: allocates.
std::string fillControlProgram(const std::string& template_text, const std::string& path,
                               const ControlProgramSettings& settings);
}  // namespace kestrel_driver

#endif
