/*
 * Judges whether a line from the robot's dashboard can be the answer to a given request, and
 * splits mode and program state answers into their parts. answers() is the entry for the check: it
 * first accepts the robot's "unknown command" reply, then uses the parsers for the state queries,
 * rebuilds the expected text for "load", and looks up other commands in a table of known answers.
 * The functions keep no state between calls.
 */
#include <kestrel_rtde_driver/dashboard/dashboard_answers.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace kestrel_driver
{
namespace dashboard
{
// The payload must be two words with one space between them: "7 RUNNING" gives 7 and "RUNNING",
// while "7", "7 " and "7 A B" give nullopt.
std::optional<ModeAnswer> parseMode(const DashboardReply& reply)
{
  const std::string payload = reply.payload();
  const size_t space = payload.find(' ');
  if (space == std::string::npos || space == 0 || space + 1 == payload.size() ||
      payload.find(' ', space + 1) != std::string::npos)
  {
    return std::nullopt;
  }
  const std::string number = payload.substr(0, space);
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(number.c_str(), &end, 10);
  // The number is not empty here, so an end at the terminator means that all of it was read. errno
  // catches what overflows long, the bounds what overflows int32_t where long is wider.
  if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX)
  {
    return std::nullopt;
  }
  return ModeAnswer{ static_cast<int32_t>(value), payload.substr(space + 1) };
}

// The state ends at the first space and the rest, further spaces included, is the program:
// "PLAYING my prog" gives "PLAYING" and "my prog". Without a space the program is empty.
std::optional<ProgramStateAnswer> parseProgramState(const DashboardReply& reply)
{
  const std::string payload = reply.payload();
  if (payload.empty() || payload[0] == ' ')
  {
    return std::nullopt;
  }
  const size_t space = payload.find(' ');
  if (space == std::string::npos)
  {
    return ProgramStateAnswer{ payload, "" };
  }
  return ProgramStateAnswer{ payload.substr(0, space), payload.substr(space + 1) };
}

namespace
{
/// A command and the answers it gets: whole lines, or line starts where a form ends in '*'.
struct AnswerForms
{
  const char* command;
  std::vector<const char*> forms;
};

const AnswerForms kAnswerForms[] = {
  { "play",
    { "ok starting program", "ok resuming", "ok program starts once stopped", "error: cannot play*",
      "error: no program loaded" } },
  { "pause", { "ok pausing", "error: cannot pause*" } },
  { "stop", { "ok stopping", "ok pending start cancelled", "error: cannot stop*" } },
  { "power on", { "ok powering on", "ok already powered on" } },
  { "power off", { "ok powering off", "ok already powered off" } },
  { "brake release", { "ok brakes released", "ok brakes already released", "error: cannot release the brakes*" } },
  { "unlock protective stop", { "ok protective stop unlocked", "error: no protective stop*" } },
  { "get loaded program", { "ok *", "error: no program loaded" } },
};

const char* const kProgramStates[] = { "STOPPING", "STOPPED", "PLAYING", "PAUSING", "PAUSED", "RESUMING" };

bool startsWith(const std::string& text, const std::string& start)
{
  // A text shorter than start compares unequal, so no length check is needed.
  return text.compare(0, start.size(), start) == 0;
}

bool fits(const std::string& answer, const std::string& form)
{
  // The size check asks for at least one character in place of the '*': "ok *" has 4 characters,
  // so "ok " with 3 does not fit but "ok a" does.
  return form.back() == '*' ? startsWith(answer, form.substr(0, form.size() - 1)) && answer.size() >= form.size() :
                              answer == form;
}

/// The robot's name of a program: runs of white space read as one space.
std::string programName(const std::string& words)
{
  std::istringstream in(words);
  std::string word, name;
  while (in >> word)
  {
    name += (name.empty() ? "" : " ") + word;
  }
  return name;
}
}  // namespace

bool answers(const std::string& request, const std::string& answer)
{
  const std::string unknown = "unknown command: ";
  // The size check matters because an empty rest would count as the start of every request.
  if (startsWith(answer, unknown) && answer.size() > unknown.size() &&
      startsWith(request, answer.substr(unknown.size())))
  {
    return true;  // the robot does not know the command (it names the request, cut at its length)
  }
  const DashboardReply reply{ true, answer };
  if (request == "robotmode" || request == "safetymode")
  {
    return parseMode(reply).has_value();
  }
  if (request == "programState")
  {
    const auto state = parseProgramState(reply);
    // The state alone is checked against the list; a program name after it may be anything.
    return state && std::find(std::begin(kProgramStates), std::end(kProgramStates), state->state) !=
                        std::end(kProgramStates);
  }
  if (startsWith(request, "load "))
  {
    // substr(5) cuts off "load ". The robot's spacing is rebuilt, so "load a  b" expects "ok
    // loading program: a b".
    return answer == "ok loading program: " + programName(request.substr(5)) ||
           startsWith(answer, "error: cannot load a program");
  }
  for (const AnswerForms& command : kAnswerForms)
  {
    if (request == command.command)
    {
      return std::any_of(command.forms.begin(), command.forms.end(),
                         [&answer](const char* form) { return fits(answer, form); });
    }
  }
  // A command that has no entry in the table accepts every answer.
  return true;
}
}  // namespace dashboard
}  // namespace kestrel_driver
