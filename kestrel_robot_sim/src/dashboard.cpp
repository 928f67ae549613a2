/*
 * Interprets one line of text as a command to the simulator and gives back one line as its answer.
 * execute splits the line into words, finds the first word in kCommands, checks the number of
 * arguments and calls the handler through a member pointer. A handler returns the finished answer,
 * or an empty text when its arguments make no sense, which execute turns into a usage message.
 * Handlers that touch the robot, the RTDE side, the command link or the timing figures hold the
 * shared mutex while they do so. The answer then goes to the client through deliver, which also
 * closes the connection after quit.
 */
#include <kestrel_robot_sim/dashboard.h>
#include <kestrel_robot_sim/log.h>
#include <kestrel_robot_sim/text.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <mutex>

namespace kestrel_robot_sim
{
namespace
{
using Lock = std::lock_guard<PiMutex>;
/// A program name may hold spaces; the line's length bounds it anyway.
constexpr size_t kMaxProgramWords = 4096;

// The prefix keeps the result from being empty, so a command that the robot refuses is not taken
// for wrong usage by execute.
std::string answer(const Reply& reply)
{
  return (reply.done ? "ok " : "error: ") + reply.text;
}

bool parseIndex(std::string_view text, size_t& index)
{
  int64_t value = 0;
  // The bound of 1000 only rejects absurd numbers; whether a joint, input or field element of that
  // index exists is left to the object that gets it. "block_joint 7" passes here and is answered
  // by setJointBlocked.
  if (!parseInteger(text, 0, 1000, value))
  {
    return false;
  }
  index = static_cast<size_t>(value);
  return true;
}

/// A number as parseDouble reads it, or "nan", "inf", "-inf": the values that fault injection needs.
bool parseAnyDouble(std::string_view text, double& value)
{
  // These three spellings are matched exactly; others go on to parseDouble, which accepts finite
  // numbers only.
  if (text == "nan" || text == "inf" || text == "-inf")
  {
    value = text == "nan" ? std::numeric_limits<double>::quiet_NaN() :
                            std::copysign(std::numeric_limits<double>::infinity(), text == "inf" ? 1.0 : -1.0);
    return true;
  }
  return parseDouble(text, value);
}

/// Splits a line at runs of spaces and tabs.
std::vector<std::string_view> words(std::string_view line)
{
  // The words are views into line, so its text must outlive them. Runs of blanks give empty
  // pieces, which are dropped; a blank line gives no words at all.
  std::vector<std::string_view> result;
  for (const std::string_view piece : split(line, ' '))
  {
    for (const std::string_view word : split(piece, '\t'))
    {
      if (!word.empty())
      {
        result.push_back(word);
      }
    }
  }
  return result;
}
}  // namespace

void DashboardAnswer::deliver(Connection& connection) const
{
  // Text and newline go out in a single send, so a failure concerns the answer as a whole.
  const std::string text = line + "\n";
  if (!connection.send(text.data(), text.size()))
  {
    connection.close("the client does not read its answers");
  }
  // Closing follows the send, so that "ok bye" is handed to the connection first.
  if (close)
  {
    connection.close("quit");
  }
}

// Each row holds the name, the argument text for the usage message, the least and greatest number
// of arguments, whether the command is logged, and the handler. Handlers index args without a
// check up to the least number, so lowering it means changing the handler too. Commands that
// change something are logged; queries and quit are not, which keeps polling clients out of the
// log. Names are matched with upper and lower case as written.
const Dashboard::Command Dashboard::kCommands[] = {
  { "play", "", 0, 0, true, &Dashboard::play },
  { "pause", "", 0, 0, true, &Dashboard::pause },
  { "stop", "", 0, 0, true, &Dashboard::stop },
  { "power", " on|off", 1, 1, true, &Dashboard::power },
  { "brake", " release", 1, 1, true, &Dashboard::brake },
  { "unlock", " protective stop", 2, 2, true, &Dashboard::unlock },
  { "load", " PROGRAM", 1, kMaxProgramWords, true, &Dashboard::load },
  { "robotmode", "", 0, 0, false, &Dashboard::robotMode },
  { "safetymode", "", 0, 0, false, &Dashboard::safetyMode },
  { "programState", "", 0, 0, false, &Dashboard::programState },
  { "get", " loaded program", 2, 2, false, &Dashboard::getLoadedProgram },
  { "protective_stop", "", 0, 0, true, &Dashboard::protectiveStop },
  { "speed_scaling", " X (0 to 1)", 1, 1, true, &Dashboard::speedScaling },
  { "speed_slider", " X (0 to 1)", 1, 1, true, &Dashboard::speedSlider },
  { "runtime_state", "", 0, 0, false, &Dashboard::runtimeState },
  { "program_running", "", 0, 0, false, &Dashboard::programRunning },
  { "scripts", "", 0, 0, false, &Dashboard::scripts },
  { "joints", "", 0, 0, false, &Dashboard::joints },
  { "set_joints", " q1,q2,q3,q4,q5,q6", 1, 1, true, &Dashboard::setJoints },
  { "block_joint", " N (0 to 5)", 1, 1, true, &Dashboard::blockJoint },
  { "release_joint", " N (0 to 5)", 1, 1, true, &Dashboard::releaseJoint },
  { "set_digital_input", " N (0 to 17) 0|1", 2, 2, true, &Dashboard::setDigitalInput },
  { "set_analog_input", " N (0 or 1) VALUE", 2, 2, true, &Dashboard::setAnalogInput },
  { "outputs", "", 0, 0, false, &Dashboard::outputs },
  { "drop_rtde", "", 0, 0, true, &Dashboard::dropRTDE },
  { "stall_rtde", " MS (1 to 60000)", 1, 1, true, &Dashboard::stallRTDE },
  { "garbage_rtde", " [unknown_type|short_data|long_data|bad_text|framing|all]", 0, 1, true,
    &Dashboard::garbageRTDE },
  { "override_field", " FIELD INDEX VALUE|nan|inf|-inf SAMPLES (1 to 1000000)", 4, 4, true,
    &Dashboard::overrideField },
  { "drop_command", "", 0, 0, true, &Dashboard::dropCommand },
  { "timing", "", 0, 0, false, &Dashboard::timing },
  { "quit", "", 0, 0, false, &Dashboard::quit },
};

Dashboard::Dashboard(const DashboardTargets& targets) : t_(targets)
{
}

std::vector<std::string> Dashboard::commandNames()
{
  std::vector<std::string> names;
  for (const Command& command : kCommands)
  {
    names.emplace_back(command.name);
  }
  return names;
}

DashboardAnswer Dashboard::execute(std::string_view line)
{
  const Words w = words(line);
  // A blank line gives an empty name, which matches no row and ends as an unknown command.
  const std::string_view name = w.empty() ? std::string_view() : w[0];
  for (const Command& command : kCommands)
  {
    if (name != command.name)
    {
      continue;
    }
    // Skipping the first word is possible here because a matched name means that w has at least
    // one.
    const Words args(w.begin() + 1, w.end());
    std::string text;
    // With a wrong count the handler does not run and text stays empty, the same sign that a
    // handler gives for bad arguments.
    if (args.size() >= command.min_args && args.size() <= command.max_args)
    {
      text = (this->*command.run)(args);
    }
    // Both cases end here: "power" and "power maybe" each give "error: usage: power on|off".
    text = text.empty() ? std::string("error: usage: ") + command.name + command.arguments : text;
    if (command.logged)
    {
      // The handler has returned and released its lock, so writing the log does not hold up the
      // other users of the mutex.
      logLine("dashboard: %s -> %s", std::string(trim(line)).c_str(), text.c_str());
    }
    // quit is recognised by its handler, not by its name in the table.
    return { text, command.run == &Dashboard::quit };
  }
  // The echo is cut to 80 characters, so that a long line does not come back whole.
  return { "unknown command: " + std::string(trim(line).substr(0, 80)), false };
}

std::string Dashboard::play(const Words&)
{
  // The lock lasts until the answer is built, since the returned text is made before local objects
  // are destroyed. The other handlers that lock rely on this as well.
  Lock lock(t_.mutex);
  return answer(t_.robot.play());
}

std::string Dashboard::pause(const Words&)
{
  Lock lock(t_.mutex);
  return answer(t_.robot.pause());
}

std::string Dashboard::stop(const Words&)
{
  Lock lock(t_.mutex);
  return answer(t_.robot.stop());
}

std::string Dashboard::power(const Words& args)
{
  // The word is checked before locking, so a mistyped command does not wait for the mutex.
  if (args[0] != "on" && args[0] != "off")
  {
    return "";
  }
  Lock lock(t_.mutex);
  return answer(args[0] == "on" ? t_.robot.powerOn() : t_.robot.powerOff());
}

std::string Dashboard::brake(const Words& args)
{
  if (args[0] != "release")
  {
    return "";
  }
  Lock lock(t_.mutex);
  return answer(t_.robot.releaseBrakes());
}

std::string Dashboard::unlock(const Words& args)
{
  if (args[0] != "protective" || args[1] != "stop")
  {
    return "";
  }
  Lock lock(t_.mutex);
  return answer(t_.robot.unlockProtectiveStop());
}

std::string Dashboard::load(const Words& args)
{
  // Runs of white space inside the name count as one space.
  std::string name(args[0]);
  for (size_t i = 1; i < args.size(); ++i)
  {
    name += " " + std::string(args[i]);
  }
  Lock lock(t_.mutex);
  return answer(t_.robot.loadProgram(name));
}

std::string Dashboard::robotMode(const Words&)
{
  Lock lock(t_.mutex);
  // The mode is read once, so the number and the name in the answer belong together.
  const RobotMode mode = t_.robot.robotMode();
  return "ok " + std::to_string(static_cast<int32_t>(mode)) + " " + modeName(mode);
}

std::string Dashboard::safetyMode(const Words&)
{
  Lock lock(t_.mutex);
  const SafetyMode mode = t_.robot.safetyMode();
  return "ok " + std::to_string(static_cast<int32_t>(mode)) + " " + modeName(mode);
}

std::string Dashboard::programState(const Words&)
{
  Lock lock(t_.mutex);
  std::string state = stateName(t_.robot.state());
  // toupper needs a value in the range of unsigned char; a plain char may be negative.
  std::transform(state.begin(), state.end(), state.begin(), [](unsigned char c) { return std::toupper(c); });
  // This refers to the robot's own string, so it is used only while the lock is held. Without a
  // program the state stands alone, with no space after it.
  const std::string& name = t_.robot.programName();
  return "ok " + state + (name.empty() ? "" : " " + name);
}

std::string Dashboard::getLoadedProgram(const Words& args)
{
  if (args[0] != "loaded" || args[1] != "program")
  {
    return "";
  }
  Lock lock(t_.mutex);
  const std::string& name = t_.robot.programName();
  // The name is copied into the answer before the lock goes.
  return name.empty() ? "error: no program loaded" : "ok " + name;
}

std::string Dashboard::protectiveStop(const Words&)
{
  Lock lock(t_.mutex);
  return answer(t_.robot.protectiveStop());
}

std::string Dashboard::speedScaling(const Words& args)
{
  double value = 0.0;
  Lock lock(t_.mutex);
  // Text that is no finite number gives the usage message, while a number outside 0 to 1 goes to
  // the robot, whose reply decides. speedSlider does the same.
  return parseDouble(args[0], value) ? answer(t_.robot.setSpeedScaling(value)) : "";
}

std::string Dashboard::speedSlider(const Words& args)
{
  double value = 0.0;
  Lock lock(t_.mutex);
  return parseDouble(args[0], value) ? answer(t_.robot.setSpeedSlider(value)) : "";
}

std::string Dashboard::runtimeState(const Words&)
{
  Lock lock(t_.mutex);
  // Gives the bare number of the state that programState spells out.
  return "ok " + std::to_string(static_cast<uint32_t>(t_.robot.state()));
}

std::string Dashboard::programRunning(const Words&)
{
  Lock lock(t_.mutex);
  return t_.robot.programRunning() ? "ok true" : "ok false";
}

std::string Dashboard::scripts(const Words&)
{
  return "ok " + t_.scripts.json();
}

std::string Dashboard::joints(const Words&)
{
  Lock lock(t_.mutex);
  return "ok " + formatJoints(t_.robot.sample().actual_q);
}

std::string Dashboard::setJoints(const Words& args)
{
  Joints q{};
  Lock lock(t_.mutex);
  // The six numbers must come without blanks: words would split "0, 0" into two arguments, and
  // execute would refuse the count.
  return parseJoints(args[0], q) ? answer(t_.robot.setJoints(q)) : "";
}

std::string Dashboard::blockJoint(const Words& args)
{
  size_t joint = 0;
  Lock lock(t_.mutex);
  return parseIndex(args[0], joint) ? answer(t_.robot.setJointBlocked(joint, true)) : "";
}

std::string Dashboard::releaseJoint(const Words& args)
{
  size_t joint = 0;
  Lock lock(t_.mutex);
  return parseIndex(args[0], joint) ? answer(t_.robot.setJointBlocked(joint, false)) : "";
}

std::string Dashboard::setDigitalInput(const Words& args)
{
  size_t index = 0;
  // Only "0" and "1" count as levels; "true" gives the usage message.
  if (!parseIndex(args[0], index) || (args[1] != "0" && args[1] != "1"))
  {
    return "";
  }
  Lock lock(t_.mutex);
  return answer(t_.robot.setDigitalInput(index, args[1] == "1"));
}

std::string Dashboard::setAnalogInput(const Words& args)
{
  size_t index = 0;
  double value = 0.0;
  if (!parseIndex(args[0], index) || !parseDouble(args[1], value))
  {
    return "";
  }
  Lock lock(t_.mutex);
  return answer(t_.robot.setAnalogInput(index, value));
}

std::string Dashboard::outputs(const Words&)
{
  Lock lock(t_.mutex);
  // All four values come from one sample, because the lock is held until the text is complete.
  const Sample& s = t_.robot.sample();
  return "ok digital=" + std::to_string(s.digital_output_bits) + " analog0=" + formatDouble(s.analog_output[0]) +
         " analog1=" + formatDouble(s.analog_output[1]) + " tool_voltage=" + std::to_string(s.tool_output_voltage);
}

std::string Dashboard::dropRTDE(const Words&)
{
  Lock lock(t_.mutex);
  const size_t count = t_.rtde.dropAll();
  // No connection to drop is reported as an error, so a test script notices that its command had
  // no effect.
  return count > 0 ? "ok dropped " + std::to_string(count) + " RTDE connection(s)" : "error: no RTDE client";
}

std::string Dashboard::stallRTDE(const Words& args)
{
  int64_t ms = 0;
  // The range also makes the cast to 32 bits below lossless.
  if (!parseInteger(args[0], 1, 60000, ms))
  {
    return "";
  }
  Lock lock(t_.mutex);
  t_.rtde.stall(static_cast<uint32_t>(ms));
  // Unlike drop_rtde and garbage_rtde, this answers ok whether or not a client is connected.
  return "ok no RTDE output for " + std::to_string(ms) + " ms";
}

std::string Dashboard::garbageRTDE(const Words& args)
{
  // Without an argument this default stands.
  Garbage garbage = Garbage::ALL;
  if (!args.empty() && !parseGarbage(args[0], garbage))
  {
    return "";
  }
  Lock lock(t_.mutex);
  const size_t count = t_.rtde.garbage(garbage);
  return count > 0 ? "ok garbage sent to " + std::to_string(count) + " RTDE connection(s)" : "error: no RTDE client";
}

std::string Dashboard::overrideField(const Words& args)
{
  size_t index = 0;
  double value = 0.0;
  int64_t samples = 0;
  // Malformed numbers give the usage message, but an unknown field or an index it lacks gives the
  // list of fields below. Only the value may be nan or infinite.
  if (!parseIndex(args[1], index) || !parseAnyDouble(args[2], value) || !parseInteger(args[3], 1, 1000000, samples))
  {
    return "";
  }
  Lock lock(t_.mutex);
  if (!t_.rtde.overrideField(args[0], index, value, static_cast<uint64_t>(samples)))
  {
    return std::string("error: no such field and index; fields: ") + SampleOverride::fieldNames();
  }
  // The value is repeated as typed, so "override_field F 2 nan 100" is answered with "ok F[2] =
  // nan for 100 samples".
  return "ok " + std::string(args[0]) + "[" + std::to_string(index) + "] = " + std::string(args[2]) + " for " +
         std::to_string(samples) + " samples";
}

std::string Dashboard::dropCommand(const Words&)
{
  Lock lock(t_.mutex);
  return t_.link.drop(t_.robot) ? "ok command connection dropped" : "error: no command connection";
}

std::string Dashboard::timing(const Words&)
{
  Lock lock(t_.mutex);
  const PacerStats& s = t_.timing;
  // The cast comes before the division to keep the fraction: 1500 ns are shown as 1.5 us.
  return "ok rate=" + formatDouble(t_.robot.rate()) + " samples=" + std::to_string(s.samples) +
         " late=" + std::to_string(s.late) + " skipped=" + std::to_string(s.skipped) +
         " max_lateness_us=" + formatDouble(static_cast<double>(s.max_lateness_ns) / 1000.0);
}

std::string Dashboard::quit(const Words&)
{
  // Only the text is made here; the flag set in execute leads deliver to close the connection.
  return "ok bye";
}
}  // namespace kestrel_robot_sim
