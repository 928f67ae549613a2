/*
 * Turns two health snapshots, one from the start and one from the end of a time window, into four
 * diagnostic statuses: connection, robot, control loop and command channel. Figures for the window
 * are differences between the snapshots' running counters, while figures since start are the later
 * snapshot's counters as they stand. Each function first picks one summary, where the first
 * condition that holds wins, and then adds its key-value rows whatever the summary was. The
 * functions keep nothing between calls and can run in any order.
 */
#include <kestrel_rtde_driver/ros/robot_diagnostics.h>

#include <kestrel_rtde_driver/types.h>

#include <diagnostic_msgs/DiagnosticStatus.h>
#include <kestrel_rtde_msgs/RobotMode.h>
#include <kestrel_rtde_msgs/SafetyMode.h>

#include <cstdio>
#include <ctime>
#include <string>

namespace kestrel_driver
{
namespace
{
using diagnostic_msgs::DiagnosticStatus;
using diagnostic_updater::DiagnosticStatusWrapper;
using kestrel_controllers::RobotStopCause;

/// A share of the robot's rate below which the samples or frames of a span count as too few.
constexpr double kRateShare = 0.9;
/// A share of late cycles in a span above which the loop does not keep the robot's pace: on a kernel without
/// real-time scheduling a loaded machine has a few late cycles now and then, which the robot rides out.
constexpr double kLateShare = 0.01;

const char* yesNo(const bool value)
{
  return value ? "yes" : "no";
}

/// "NAME (N)", or "unknown (N)" for a number the protocol does not name, or "unknown" before the first sample.
std::string named(const int64_t value, const char* name)
{
  if (value < 0)
  {
    return "unknown";
  }
  return std::string(name) + " (" + std::to_string(value) + ")";
}

std::string robotModeName(const int32_t mode)
{
  switch (mode)
  {
    case kestrel_rtde_msgs::RobotMode::POWER_OFF:
      return named(mode, "POWER_OFF");
    case kestrel_rtde_msgs::RobotMode::IDLE:
      return named(mode, "IDLE");
    case kestrel_rtde_msgs::RobotMode::RUNNING:
      return named(mode, "RUNNING");
    default:
      return named(mode, "unknown");
  }
}

std::string safetyModeName(const int32_t mode)
{
  switch (mode)
  {
    case kestrel_rtde_msgs::SafetyMode::NORMAL:
      return named(mode, "NORMAL");
    case kestrel_rtde_msgs::SafetyMode::PROTECTIVE_STOP:
      return named(mode, "PROTECTIVE_STOP");
    default:
      return named(mode, "unknown");
  }
}

std::string runtimeStateName(const int64_t state)
{
  // Indexed by the state's number, so the names must stand in the order of RUNTIME_STATE's values,
  // counted from 0, with RESUMING as the last one. A new state needs a name here and a new upper
  // bound below.
  static const char* const kNames[] = { "STOPPING", "STOPPED", "PLAYING", "PAUSING", "PAUSED", "RESUMING" };
  if (state > static_cast<int64_t>(rtde_interface::RUNTIME_STATE::RESUMING))
  {
    return named(state, "unknown");
  }
  // The sign is tested here although named() does so too, because kNames[state] would be read
  // before named() is entered.
  return state < 0 ? "unknown" : named(state, kNames[state]);
}

/// Local time of a system-clock reading, to the millisecond.
std::string wallTime(const int64_t ns)
{
  const std::time_t seconds = static_cast<std::time_t>(ns / 1000000000);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[40];
  const size_t length = std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
  // Appends the milliseconds that strftime cannot print, right behind the seconds. For
  // 1700000000123456789 ns, the division by 1000000 and the remainder by 1000 give 123, so the
  // text ends in ".123".
  std::snprintf(text + length, sizeof(text) - length, ".%03lld", static_cast<long long>(ns / 1000000 % 1000));
  return text;
}

/// Per second over the window.
double perSecond(const uint64_t after, const uint64_t before, const HealthWindow& window)
{
  // The counters are subtracted as unsigned integers before the conversion, so after must not be
  // smaller than before: the difference would wrap to a huge number.
  return static_cast<double>(after - before) / window.seconds();
}
}  // namespace

void diagnoseConnection(const HealthWindow& window, DiagnosticStatusWrapper& status)
{
  const HealthSnapshot& now = window.now;
  const HealthSnapshot& before = window.before;
  // Unusable samples count as arrived too. A robot that sends nothing but unusable ones is
  // therefore still connected and gets the warning about them, not the error.
  const uint64_t samples = now.usable_samples + now.unusable_samples - before.usable_samples - before.unusable_samples;
  const uint64_t missing = now.missing_samples - before.missing_samples;
  const uint64_t unusable = now.unusable_samples - before.unusable_samples;
  const double rate = static_cast<double>(samples) / window.seconds();
  // Either sign is enough, and it outweighs samples that arrived earlier in the window: a robot
  // lost half-way through is reported as lost at once.
  const bool lost = now.robot_unreachable || now.stop_cause == RobotStopCause::ROBOT_CONNECTION_LOST;
  const bool connected = !lost && samples > 0;

  if (!connected)
  {
    status.summary(DiagnosticStatus::ERROR,
                   lost ? "The robot is not reachable: no samples" : "No samples from the robot in the last second");
  }
  else if (missing > 0 || unusable > 0)
  {
    status.summary(DiagnosticStatus::WARN, std::to_string(missing) + " cycles without a sample and " +
                                               std::to_string(unusable) + " unusable samples in the last second");
  }
  else if (rate < kRateShare * window.control_frequency)
  {
    // At a control frequency of 500 Hz the limit is 0.9 * 500 = 450, so 449 samples per second
    // warn and 450 do not. This is reached only when no cycle missed its sample and no sample was
    // unusable.
    status.summary(DiagnosticStatus::WARN, "Fewer samples than the robot's rate");
  }
  else
  {
    status.summary(DiagnosticStatus::OK, "Connected");
  }

  status.add("Robot address", window.robot_ip);
  status.add("Connected", yesNo(connected));
  status.addf("Samples in the last second", "%.0f", rate);
  status.add("Robot's rate (Hz)", window.control_frequency);
  status.add("Cycles without a sample in the last second", missing);
  status.add("Unusable samples in the last second", unusable);
  status.add("Cycles without a sample since start", now.missing_samples);
  status.add("Unusable samples since start", now.unusable_samples);
  status.add("Samples overtaken before they were read since start", now.driver.skipped_samples);
  status.add("Reconnections since start", now.driver.reconnections);
  status.add("Last fault", describe(now.last_fault));
  if (now.last_fault != LoopFault::NONE)
  {
    status.add("Last fault began", wallTime(now.last_fault_start_ns));
    // An end time of 0 marks a fault that has not ended, so it must not be formatted as a time.
    status.add("Last fault ended", now.last_fault_end_ns == 0 ? "it lasts" : wallTime(now.last_fault_end_ns));
  }
}

void diagnoseRobot(const HealthWindow& window, DiagnosticStatusWrapper& status)
{
  const HealthSnapshot& now = window.now;
  // There is no separate running flag: the program counts as running exactly when no stop cause is
  // set.
  const bool program_running = now.stop_cause == RobotStopCause::NONE;

  const CalibrationStatus& calibration = window.calibration;
  // The most pressing first.
  if (!now.sampleCurrent())
  {
    // Has to come first, since the modes tested below come from the samples and say nothing about
    // the present once these are out of date.
    status.summary(DiagnosticStatus::STALE, "No current sample from the robot: its state is not known");
  }
  else if (now.safety_mode != kestrel_rtde_msgs::SafetyMode::NORMAL)
  {
    status.summary(DiagnosticStatus::ERROR, now.safety_mode == kestrel_rtde_msgs::SafetyMode::PROTECTIVE_STOP ?
                                                "Protective stop: clear its cause, unlock it and play" :
                                                "Safety mode " + safetyModeName(now.safety_mode));
  }
  else if (now.robot_mode != kestrel_rtde_msgs::RobotMode::RUNNING)
  {
    status.summary(DiagnosticStatus::WARN, "The arm cannot move: robot mode " + robotModeName(now.robot_mode) +
                                               " (power it on and release the brakes)");
  }
  else if (!program_running && now.joint_control)
  {
    // A stopped program is a warning only while a controller commands the joints, because those
    // commands then have no effect on the arm. Without such a controller the same stop ends in the
    // OK branch further down.
    status.summary(DiagnosticStatus::WARN,
                   std::string("A controller commands the joints, but ") + kestrel_controllers::describe(now.stop_cause));
  }
  else if (calibration.match == CalibrationMatch::DIFFERS)
  {
    // Placed ahead of the OK branch for a stopped program, so that a wrong calibration is noticed
    // before anything is started.
    status.summary(DiagnosticStatus::WARN, "The robot's calibration checksum " + calibration.robot +
                                               " differs from the description's " + calibration.expected);
  }
  else if (!program_running)
  {
    status.summary(DiagnosticStatus::OK, std::string("The control program does not run: ") +
                                             kestrel_controllers::describe(now.stop_cause));
  }
  else
  {
    status.summary(DiagnosticStatus::OK, "The control program runs");
  }

  status.add("Robot mode", robotModeName(now.robot_mode));
  status.add("Safety mode", safetyModeName(now.safety_mode));
  status.add("Runtime state", runtimeStateName(now.runtime_state));
  status.add("Control program running", yesNo(program_running));
  status.add("Why not", program_running ? "" : kestrel_controllers::describe(now.stop_cause));
  status.add("Joint controller running", yesNo(now.joint_control));
  // The motion flag counts only with a current sample; otherwise the last one seen before a
  // silence would go on reporting motion.
  status.add("In motion", yesNo(now.in_motion && now.sampleCurrent()));
  // Written whatever the summary says, so a differing checksum still shows here when something
  // more pressing took the summary.
  switch (calibration.match)
  {
    case CalibrationMatch::NOT_GIVEN:
      status.add("Calibration checksum", "none given: the description may not match the robot");
      break;
    case CalibrationMatch::NOT_CHECKED:
      status.add("Calibration checksum", calibration.expected + " given, the robot's not read yet");
      break;
    case CalibrationMatch::MATCHES:
      status.add("Calibration checksum", calibration.robot + ", as given");
      break;
    case CalibrationMatch::DIFFERS:
      status.add("Calibration checksum", calibration.robot + ", not the given " + calibration.expected);
      break;
  }
}

void diagnoseControlLoop(const HealthWindow& window, DiagnosticStatusWrapper& status)
{
  const HealthSnapshot& now = window.now;
  const HealthSnapshot& before = window.before;
  const uint64_t cycles = now.cycles - before.cycles;
  const uint64_t late = now.late_cycles - before.late_cycles;
  // The difference of the period sums is in nanoseconds, and 1e-6 makes it milliseconds: 500
  // cycles that add up to 1000000000 ns give a mean of 2.0 ms. A window without cycles gives 0
  // instead of a division by zero.
  const double mean_ms = cycles == 0 ? 0.0 : (now.period_sum_ns - before.period_sum_ns) * 1e-6 / cycles;
  const RealtimeScheduling& scheduling = window.scheduling;

  if (cycles == 0)
  {
    // Tested before the share of late cycles, because with no cycles and none late that test would
    // be 0 > 0 and a standing loop would come out as OK.
    status.summary(DiagnosticStatus::ERROR, "The control loop did not cycle in the last second");
  }
  else if (scheduling.kernel_realtime && !scheduling.fifo)
  {
    // Only a real-time kernel warns about missing priority; on an ordinary kernel it is expected
    // and shows just in the rows below.
    status.summary(DiagnosticStatus::WARN, "No real-time priority on a real-time kernel: " + scheduling.problem);
  }
  else if (late > cycles * kLateShare)
  {
    // With 500 cycles the limit is 500 * 0.01 = 5, so 5 late cycles are still OK and 6 warn.
    status.summary(DiagnosticStatus::WARN,
                   std::to_string(late) + " cycles more than one period late in the last second");
  }
  else
  {
    status.summary(DiagnosticStatus::OK, "Cycling");
  }

  // A frequency of 500 Hz gives 2.000 ms; 0, when no frequency is known, is printed as 0.000
  // rather than infinity.
  status.addf("Robot's period (ms)", "%.3f", window.control_frequency == 0 ? 0.0 : 1e3 / window.control_frequency);
  status.add("Cycles in the last second", cycles);
  status.addf("Mean period in the last second (ms)", "%.3f", mean_ms);
  status.addf("Longest period in the last second (ms)", "%.3f", window.longest_period_ns * 1e-6);
  status.add("Cycles more than one period late in the last second", late);
  status.add("Cycles more than one period late since start", now.late_cycles);
  status.add("Joint commands that could not be sent since start", now.unsendable_commands);
  if (!scheduling.reported)
  {
    status.add("Real-time priority", "not reported by the program that runs the loop");
    // Without a report the scheduling fields carry no information, so the rows that read them are
    // left out. A new row that does not depend on scheduling belongs above this test.
    return;
  }
  status.add("Real-time kernel", yesNo(scheduling.kernel_realtime));
  if (scheduling.fifo)
  {
    status.add("Real-time priority", "SCHED_FIFO " + std::to_string(scheduling.priority));
  }
  else
  {
    status.add("Real-time priority", scheduling.kernel_realtime ? "not set: " + scheduling.problem :
                                                                  "not set: not a real-time kernel");
  }
}

void diagnoseCommandChannel(const HealthWindow& window, DiagnosticStatusWrapper& status)
{
  const DriverStatistics& now = window.now.driver;
  const DriverStatistics& before = window.before.driver;
  if (now.program_connected)
  {
    status.summary(DiagnosticStatus::OK, "The control program is connected");
  }
  else
  {
    // A missing program is a warning only when a joint controller is running and needs it;
    // otherwise it is a normal idle state, and the text gives the stop cause in both cases.
    status.summary(window.now.joint_control ? DiagnosticStatus::WARN : DiagnosticStatus::OK,
                   std::string("No control program connected: ") +
                       kestrel_controllers::describe(window.now.stop_cause));
  }
  status.add("Connected", yesNo(now.program_connected));
  // The rates come from the window's two snapshots, while the totals below are the later
  // snapshot's counters alone.
  status.addf("Joint commands per second", "%.0f", perSecond(now.commands_sent, before.commands_sent, window));
  status.addf("Keep-alives per second", "%.0f", perSecond(now.keepalives_sent, before.keepalives_sent, window));
  status.add("Joint commands since start", now.commands_sent);
  status.add("Keep-alives since start", now.keepalives_sent);
}
}  // namespace kestrel_driver
