/*
 * Fills the {{NAME}} markers of a control program template with the connection settings and the
 * optional tool communication commands. fillControlProgram() makes one pass from left to right,
 * copying the text between markers unchanged. A marker it does not know throws, and so does the
 * absence of the host or port marker, or of the tool marker when tool communication is set up.
 */
#include <kestrel_rtde_driver/exceptions.h>
#include <kestrel_rtde_driver/kestrel/control_program.h>

#include <charconv>
#include <map>
#include <vector>

namespace kestrel_driver
{
namespace
{
const std::string kCommandHost = "COMMAND_HOST";
const std::string kCommandPort = "COMMAND_PORT";
const std::string kWatchdogMs = "WATCHDOG_MS";
const std::string kToolCommunication = "TOOL_COMMUNICATION";

/// The shortest decimal text that reads back as value, independent of the locale.
std::string decimal(const float value)
{
  char text[32];
  const auto result = std::to_chars(text, text + sizeof(text), value);
  return std::string(text, result.ptr);
}

std::string toolCommunicationLines(const ToolCommSetup& tool)
{
  // The enumerations go in as their numbers. The result is two script lines without a final
  // newline, so whatever follows the marker in the template follows the second line directly.
  return "set_tool_communication(True, " + std::to_string(tool.getBaudRate()) + ", " +
         std::to_string(static_cast<int>(tool.getParity())) + ", " + std::to_string(tool.getStopBits()) + ", " +
         decimal(tool.getRxIdleChars()) + ", " + decimal(tool.getTxIdleChars()) + ")\nset_tool_voltage(" +
         std::to_string(static_cast<int>(tool.getToolVoltage())) + ")";
}
}  // namespace

std::string fillControlProgram(const std::string& template_text, const std::string& path,
                               const ControlProgramSettings& settings)
{
  const std::map<std::string, std::string> replacements{
    { kCommandHost, settings.command_host },
    { kCommandPort, std::to_string(settings.command_port) },
    { kWatchdogMs, std::to_string(settings.first_frame_watchdog_ms) },
    { kToolCommunication, settings.tool_comm != nullptr ? toolCommunicationLines(*settings.tool_comm) : "" },
  };
  std::map<std::string, bool> seen;
  std::string program;
  size_t at = 0;
  // For "a {{COMMAND_PORT}} b" with port 5000, open is 2, close 16 and at 18, which gives "a 5000
  // b". The search goes on in the template, so inserted text is not searched for markers, and an
  // opening without a closing stays as it is.
  for (size_t open = template_text.find("{{"); open != std::string::npos; open = template_text.find("{{", at))
  {
    const size_t close = template_text.find("}}", open + 2);
    if (close == std::string::npos)
    {
      break;
    }
    const std::string marker = template_text.substr(open + 2, close - open - 2);
    const auto replacement = replacements.find(marker);
    if (replacement == replacements.end())
    {
      throw KestrelException("Script file '" + path + "' holds the unknown marker {{" + marker + "}}");
    }
    program += template_text.substr(at, open - at) + replacement->second;
    seen[marker] = true;
    at = close + 2;
  }
  program += template_text.substr(at);

  std::vector<std::string> required{ kCommandHost, kCommandPort };
  if (settings.tool_comm != nullptr)
  {
    required.push_back(kToolCommunication);
  }
  for (const std::string& marker : required)
  {
    if (!seen[marker])
    {
      throw KestrelException("Script file '" + path + "' lacks the marker {{" + marker + "}}");
    }
  }
  return program;
}
}  // namespace kestrel_driver
