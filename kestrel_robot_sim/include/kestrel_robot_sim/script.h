#ifndef KESTREL_ROBOT_SIM_SCRIPT_H
#define KESTREL_ROBOT_SIM_SCRIPT_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrel_robot_sim
{
/// Time allowed for the first command frame when follow_command_channel gives none.
constexpr uint32_t kDefaultFirstWatchdogMs = 1000;

/// Where a control program connects its command channel.
struct ChannelTarget
{
  std::string host;           ///< IPv4 address
  uint16_t port;              ///< TCP port
  uint32_t first_watchdog_ms; ///< time allowed for the first frame
};

/// Sets one bit of the digital outputs (0-7 standard, 16-17 tool).
struct SetOutputBit
{
  unsigned bit;
  bool value;
};

/// Sets the tool supply voltage.
struct SetToolVoltage
{
  int32_t volts;
};

/// Switches tool communication on or off; settings describes the serial parameters for the log.
struct SetToolCommunication
{
  bool enabled;
  std::string settings;
};

/// Logs a text.
struct TextMessage
{
  std::string text;
};

/// What one understood statement does.
using ScriptEffect = std::variant<SetOutputBit, SetToolVoltage, SetToolCommunication, TextMessage>;

/// A received script text as the simulator understands it.
struct Script
{
  std::vector<ScriptEffect> effects;    ///< in text order, applied when the script runs
  std::optional<ChannelTarget> channel; ///< present: the text is a control program
  std::vector<std::string> problems;    ///< one "line N: why: text" per line without effect
};

/// Reads the statements of a script text, one per line. Not real-time safe.
Script parseScript(std::string_view text);
}  // namespace kestrel_robot_sim

#endif
