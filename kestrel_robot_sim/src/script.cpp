/*
 * Turns script text into a Script: effects in statement order, at most one control channel, and a
 * list of problems. parseScript() cuts the text into lines, strips comments and hands each
 * remaining line to parseStatement(), which splits the call into name and arguments and picks a
 * handler by name. A handler checks its arguments before it touches the script and returns an
 * empty string on success or an error text, so a bad line costs only its own effect.
 */
#include <kestrel_robot_sim/script.h>
#include <kestrel_robot_sim/text.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

namespace kestrel_robot_sim
{
namespace
{
/// One argument of a call: a quoted string's contents or a bare word.
struct Argument
{
  bool quoted;
  std::string_view text;
};

/// The line up to a "#" that is not inside quotes.
std::string_view withoutComment(std::string_view line)
{
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i)
  {
    // Each quote character flips the state and there is no escape, so a backslash before a quote
    // does not keep the string open.
    quoted = line[i] == '"' ? !quoted : quoted;
    if (line[i] == '#' && !quoted)
    {
      return line.substr(0, i);
    }
  }
  return line;
}

/// Splits "name(arg, ...)" into its parts; an error text when the line has another form.
std::string parseCall(std::string_view line, std::string_view& name, std::vector<Argument>& args)
{
  size_t i = 0;
  while (i < line.size() && (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '_'))
  {
    ++i;
  }
  name = line.substr(0, i);
  const std::string_view rest = trim(line.substr(i));
  // The rest needs at least "()", and text after the closing parenthesis makes the line no call.
  if (name.empty() || rest.size() < 2 || rest.front() != '(' || rest.back() != ')')
  {
    return "not a call";
  }
  const std::string_view inner = trim(rest.substr(1, rest.size() - 2));
  size_t pos = 0;
  while (pos < inner.size())
  {
    pos = std::min(inner.find_first_not_of(" \t", pos), inner.size() - 1);
    // A comma inside a quoted argument does not end it.
    const size_t closing = inner[pos] == '"' ? inner.find('"', pos + 1) : pos;
    if (closing == std::string_view::npos)
    {
      return "unterminated string";
    }
    // The search starts at the closing quote: for "a,b", 1 that is offset 4, so the comma at
    // offset 5 ends the argument and the one at offset 2 is passed over.
    const size_t end = std::min(inner.find(',', closing), inner.size());
    const std::string_view piece = trim(inner.substr(pos, end - pos));
    const bool quoted = piece.size() >= 2 && piece.front() == '"' && piece.back() == '"';
    if (piece.find('"') != std::string_view::npos && !quoted)
    {
      return "stray quote";
    }
    args.push_back({ quoted, quoted ? piece.substr(1, piece.size() - 2) : piece });
    // A trailing comma puts pos at the end and adds no argument, so "1," gives one; a leading
    // comma gives an empty one.
    pos = end + 1;
  }
  return "";
}

// True and False must be written exactly so and without quotes; value stays unchanged on failure.
bool parseBool(const Argument& arg, bool& value)
{
  if (arg.quoted || (arg.text != "True" && arg.text != "False"))
  {
    return false;
  }
  value = arg.text == "True";
  return true;
}

bool parseNumber(const Argument& arg, int64_t min, int64_t max, int64_t& value)
{
  return !arg.quoted && parseInteger(arg.text, min, max, value);
}

std::string followCommandChannel(const std::vector<Argument>& args, Script& script)
{
  in_addr address{};
  int64_t port = 0;
  // Stays in force when the call has two arguments; a third one replaces it.
  int64_t watchdog = kDefaultFirstWatchdogMs;
  if (args.size() < 2 || args.size() > 3 || !args[0].quoted ||
      inet_pton(AF_INET, std::string(args[0].text).c_str(), &address) != 1 || !parseNumber(args[1], 1, 65535, port) ||
      (args.size() == 3 && !parseNumber(args[2], 1, 86400000, watchdog)))
  {
    return "expects (\"IPv4 address\", port 1-65535[, watchdog ms 1-86400000])";
  }
  // Checked after the arguments, so a malformed second call reports its form instead. The first
  // channel is kept.
  if (script.channel)
  {
    return "a second follow_command_channel is ignored";
  }
  script.channel = ChannelTarget{ std::string(args[0].text), static_cast<uint16_t>(port),
                                  static_cast<uint32_t>(watchdog) };
  return "";
}

std::string setToolCommunication(const std::vector<Argument>& args, Script& script)
{
  bool enabled = false;
  const char* names[] = { "baud", "parity", "stop bits", "rx idle chars", "tx idle chars" };
  std::string settings;
  // The count is tested first because the loop and parseBool() below index args up to 5.
  bool numbers = args.size() == 6;
  for (size_t i = 1; numbers && i < 6; ++i)
  {
    double value = 0.0;
    numbers = !args[i].quoted && parseDouble(args[i].text, value);
    // The numbers are checked but kept as written, giving text such as "baud 115200, parity 0".
    settings += std::string(i == 1 ? "" : ", ") + names[i - 1] + " " + std::string(args[i].text);
  }
  if (!numbers || !parseBool(args[0], enabled))
  {
    return "expects (True|False, baud, parity, stop bits, rx idle chars, tx idle chars)";
  }
  script.effects.push_back(SetToolCommunication{ enabled, settings });
  return "";
}

std::string setToolVoltage(const std::vector<Argument>& args, Script& script)
{
  int64_t volts = 0;
  // The range keeps the value small enough for the later cast; the list then leaves just the three
  // voltages.
  if (args.size() != 1 || !parseNumber(args[0], 0, 24, volts) || (volts != 0 && volts != 12 && volts != 24))
  {
    return "expects (0|12|24)";
  }
  script.effects.push_back(SetToolVoltage{ static_cast<int32_t>(volts) });
  return "";
}

// The outputs share one row of bits, and first_bit is where this group begins: tool output 1 with
// first_bit 16 becomes bit 17.
std::string setDigitalOut(const std::vector<Argument>& args, Script& script, unsigned first_bit, int64_t last)
{
  int64_t index = 0;
  bool value = false;
  if (args.size() != 2 || !parseNumber(args[0], 0, last, index) || !parseBool(args[1], value))
  {
    return "expects (output 0-" + std::to_string(last) + ", True|False)";
  }
  script.effects.push_back(SetOutputBit{ first_bit + static_cast<unsigned>(index), value });
  return "";
}

std::string textmsg(const std::vector<Argument>& args, Script& script)
{
  if (args.size() != 1 || !args[0].quoted)
  {
    return "expects (\"text\")";
  }
  script.effects.push_back(TextMessage{ std::string(args[0].text) });
  return "";
}

/// Adds the statement's effect to script; an error text when it has none.
std::string parseStatement(std::string_view line, Script& script)
{
  std::string_view name;
  std::vector<Argument> args;
  const std::string error = parseCall(line, name, args);
  if (!error.empty())
  {
    return "not understood (" + error + ")";
  }
  if (name == "follow_command_channel")
  {
    return followCommandChannel(args, script);
  }
  if (name == "set_tool_communication")
  {
    return setToolCommunication(args, script);
  }
  if (name == "set_tool_voltage")
  {
    return setToolVoltage(args, script);
  }
  if (name == "set_standard_digital_out")
  {
    return setDigitalOut(args, script, 0, 7);
  }
  if (name == "set_tool_digital_out")
  {
    return setDigitalOut(args, script, 16, 1);
  }
  if (name == "textmsg")
  {
    return textmsg(args, script);
  }
  return "not understood";
}
}  // namespace

Script parseScript(std::string_view text)
{
  Script script;
  const auto lines = split(text, '\n');
  for (size_t i = 0; i < lines.size(); ++i)
  {
    // The second trim removes the blanks that stood before a comment, so a line holding just a
    // comment becomes empty and is skipped.
    const std::string_view line = trim(withoutComment(trim(lines[i])));
    if (line.empty())
    {
      continue;
    }
    const std::string problem = parseStatement(line, script);
    if (!problem.empty())
    {
      // Line numbers count from 1 and include blank lines; the quoted text is cut at 80 characters
      // to keep a problem short.
      script.problems.push_back("line " + std::to_string(i + 1) + ": " + problem + ": " +
                                std::string(line.substr(0, 80)));
    }
  }
  return script;
}
}  // namespace kestrel_robot_sim
