// The robot's health as the loop hands it over and as the status topic and the diagnostics tell it.
#include <kestrel_rtde_driver/ros/health_counters.h>
#include <kestrel_rtde_driver/ros/robot_diagnostics.h>
#include <kestrel_rtde_driver/ros/robot_status_report.h>

#include <diagnostic_msgs/DiagnosticStatus.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using diagnostic_msgs::DiagnosticStatus;
using industrial_msgs::TriState;
using kestrel_controllers::RobotStopCause;
using kestrel_driver::HealthSnapshot;
using kestrel_driver::HealthWindow;

namespace
{
// In nanoseconds, the unit of the time stamps and period sums below.
constexpr int64_t kSecond = 1000000000;

/// A robot that runs the control program, playing at rest, sampled just now.
HealthSnapshot running()
{
  // The baseline of the status and diagnostics tables: each row changes just the fields it is
  // about, so a new field that affects the verdict needs a healthy value here.
  HealthSnapshot health;
  // Well above zero, because a last_sample_ns of 0 stands for no sample yet. The "old sample" row
  // takes a second off and still has to end at a real time: 9.998 s becomes 8.998 s.
  health.taken_ns = 10 * kSecond;
  // The sample is 2 ms old, one period at 500 Hz, and so counts as current.
  health.last_sample_ns = health.taken_ns - 2000000;
  health.robot_mode = 7;
  health.safety_mode = 1;
  health.runtime_state = 2;
  health.joint_control = true;
  health.stop_cause = RobotStopCause::NONE;
  health.driver.program_connected = true;
  return health;
}

/// A second of a healthy 500 Hz loop that ends in now.
HealthWindow secondBefore(const HealthSnapshot& now)
{
  HealthWindow window;
  window.control_frequency = 500;
  window.robot_ip = "192.168.56.101";
  window.now = now;
  // The copy has to come before the counters of now are raised, since the diagnostics work on the
  // difference between the two snapshots. It ends up as 500 cycles, 500 samples and one second of
  // summed periods, and any counter not raised here shows no change.
  window.before = now;
  window.before.taken_ns -= kSecond;
  window.now.cycles = window.before.cycles + 500;
  window.now.usable_samples = window.before.usable_samples + 500;
  window.now.period_sum_ns = window.before.period_sum_ns + kSecond;
  // Slightly longer than the mean of 2 ms, so that a mix-up of the mean and the longest period
  // would show in the values.
  window.longest_period_ns = 2100000;
  return window;
}

std::string value(const diagnostic_updater::DiagnosticStatusWrapper& status, const std::string& key)
{
  // Gives the first value with this key. A missing key yields a text that names it, so a failed
  // comparison tells an absent value from a wrong one.
  for (const auto& pair : status.values)
  {
    if (pair.key == key)
    {
      return pair.value;
    }
  }
  return "(no " + key + ")";
}
}  // namespace

TEST(RobotHealth, CountersTellLateCyclesAndTheLongestPeriodPerSpan)
{
  kestrel_driver::HealthCounters counters;
  counters.setControlFrequency(500);
  // At 500 Hz the period is 2 ms, and a cycle is late beyond twice that, 4 ms. So 3.9 ms is still
  // in time, while 4.1 ms and 10 ms make the two late cycles out of five.
  for (const double period : { 0.002, 0.0039, 0.0041, 0.002, 0.010 })
  {
    counters.cycleEnded(period, true);
  }
  HealthSnapshot snapshot;
  counters.read(snapshot);
  EXPECT_EQ(snapshot.cycles, 5u);
  EXPECT_EQ(snapshot.late_cycles, 2u) << "more than one period late: longer than two periods";
  EXPECT_TRUE(snapshot.joint_control);
  EXPECT_EQ(counters.takeLongestPeriod(), 10000000);
  // Shorter than the 10 ms just taken, so 3 ms can come back only if taking the longest period
  // also reset it.
  counters.cycleEnded(0.003, false);
  EXPECT_EQ(counters.takeLongestPeriod(), 3000000) << "a new span after each take";

  // Both calls count as a missing sample, whatever their flag. While the fault lasts its end stays
  // 0, which is how a reader tells a lasting fault from one that is over.
  counters.faultCycle(kestrel_driver::LoopFault::MISSING_SAMPLES, true);
  counters.faultCycle(kestrel_driver::LoopFault::MISSING_SAMPLES, false);
  counters.read(snapshot);
  EXPECT_EQ(snapshot.missing_samples, 2u);
  EXPECT_EQ(snapshot.last_fault, kestrel_driver::LoopFault::MISSING_SAMPLES);
  EXPECT_GT(snapshot.last_fault_start_ns, 0);
  EXPECT_EQ(snapshot.last_fault_end_ns, 0) << "it lasts";
  counters.faultEnded(kestrel_driver::LoopFault::MISSING_SAMPLES);
  counters.read(snapshot);
  // The two stamps may fall on the same clock tick, so equal is allowed. As the start is above 0,
  // this also proves that the end is now set.
  EXPECT_GE(snapshot.last_fault_end_ns, snapshot.last_fault_start_ns);
}

TEST(RobotHealth, RobotStatusFollowsModesAndProgram)
{
  struct Case
  {
    const char* what;
    std::function<void(HealthSnapshot&)> change;
    // Expected values in the order in which they are compared below; the table rows depend on this
    // order.
    int8_t mode, e_stopped, drives_powered, motion_possible, in_motion, in_error;
    int32_t error_code;
  };
  const int8_t kT = TriState::TRUE, kF = TriState::FALSE, kU = TriState::UNKNOWN;
  // In these rows mode is 2 while there is no stop cause, 1 with one, and -1 when the state is not
  // known. Unknown also turns the other tri-states to UNKNOWN, except motion_possible, which
  // becomes FALSE: without a current sample nobody may count on motion.
  const std::vector<Case> cases = {
    { "running", [](HealthSnapshot&) {}, 2, kF, kT, kT, kF, kF, 0 },
    { "moving", [](HealthSnapshot& h) { h.in_motion = true; }, 2, kF, kT, kT, kT, kF, 0 },
    { "paused", [](HealthSnapshot& h) { h.runtime_state = 4; }, 2, kF, kT, kF, kF, kF, 0 },
    { "program stopped", [](HealthSnapshot& h) { h.stop_cause = RobotStopCause::PROGRAM_STOPPED; }, 1, kF, kT, kF, kF, kF,
      0 },
    { "protective stop",
      [](HealthSnapshot& h) {
        // The stop cause alone gives mode 1 without an error, as the row above shows. The safety
        // mode adds in_error, and its number becomes the error code, here 3.
        h.safety_mode = 3;
        h.stop_cause = RobotStopCause::PROGRAM_STOPPED;
      },
      1, kF, kT, kF, kF, kT, 3 },
    { "brakes engaged",
      [](HealthSnapshot& h) {
        h.robot_mode = 5;
        h.stop_cause = RobotStopCause::PROGRAM_NOT_RUNNING;
      },
      1, kF, kT, kF, kF, kF, 0 },
    { "powered off",
      [](HealthSnapshot& h) {
        // Differs from the brakes row in the robot mode alone: 5 still reports the drives as
        // powered, 3 does not.
        h.robot_mode = 3;
        h.stop_cause = RobotStopCause::PROGRAM_NOT_RUNNING;
      },
      1, kF, kF, kF, kF, kF, 0 },
    { "a safety mode the protocol does not name", [](HealthSnapshot& h) { h.safety_mode = 9; }, 2, kU, kT, kF, kF, kT, 9 },
    { "an old sample", [](HealthSnapshot& h) { h.last_sample_ns -= kSecond; }, -1, kU, kU, kF, kU, kU, 0 },
    { "no sample yet", [](HealthSnapshot& h) { h.last_sample_ns = 0; }, -1, kU, kU, kF, kU, kU, 0 },
    { "robot unreachable", [](HealthSnapshot& h) { h.robot_unreachable = true; }, -1, kU, kU, kF, kU, kU, 0 },
  };
  for (const Case& c : cases)
  {
    HealthSnapshot health = running();
    c.change(health);
    industrial_msgs::RobotStatus msg;
    kestrel_driver::fillRobotStatus(health, msg);
    EXPECT_EQ(msg.mode.val, c.mode) << c.what;
    EXPECT_EQ(msg.e_stopped.val, c.e_stopped) << c.what;
    EXPECT_EQ(msg.drives_powered.val, c.drives_powered) << c.what;
    EXPECT_EQ(msg.motion_possible.val, c.motion_possible) << c.what;
    EXPECT_EQ(msg.in_motion.val, c.in_motion) << c.what;
    EXPECT_EQ(msg.in_error.val, c.in_error) << c.what;
    EXPECT_EQ(msg.error_code, c.error_code) << c.what;
  }
}

TEST(RobotHealth, DiagnosticsLevelsSayWhereToLook)
{
  using Diagnose = void (*)(const HealthWindow&, diagnostic_updater::DiagnosticStatusWrapper&);
  struct Case
  {
    const char* what;
    Diagnose diagnose;
    std::function<void(HealthWindow&)> change;
    unsigned char level;
    std::string message;
  };
  const Diagnose connection = kestrel_driver::diagnoseConnection, robot = kestrel_driver::diagnoseRobot,
                 loop = kestrel_driver::diagnoseControlLoop, channel = kestrel_driver::diagnoseCommandChannel;
  // Most figures are judged against the 500 cycles of the healthy second. 100 samples fewer with
  // none counted as missing still warns, and 5 late cycles pass while 6 warn, so the limit lies at
  // one percent.
  const std::vector<Case> cases = {
    { "healthy", connection, [](HealthWindow&) {}, DiagnosticStatus::OK, "Connected" },
    { "missing samples", connection,
      [](HealthWindow& w) {
        // Moves three cycles from usable to missing, so the total stays at 500 and the message has
        // to come from the missing count.
        w.now.usable_samples -= 3;
        w.now.missing_samples += 3;
      },
      DiagnosticStatus::WARN, "3 cycles without a sample and 0 unusable samples in the last second" },
    { "too few samples", connection, [](HealthWindow& w) { w.now.usable_samples -= 100; }, DiagnosticStatus::WARN,
      "Fewer samples than the robot's rate" },
    { "no samples", connection, [](HealthWindow& w) { w.now.usable_samples = w.before.usable_samples; },
      DiagnosticStatus::ERROR, "No samples from the robot in the last second" },
    { "unreachable", connection, [](HealthWindow& w) { w.now.robot_unreachable = true; }, DiagnosticStatus::ERROR,
      "The robot is not reachable: no samples" },

    { "running", robot, [](HealthWindow&) {}, DiagnosticStatus::OK, "The control program runs" },
    { "protective stop", robot,
      [](HealthWindow& w) {
        // Both the safety mode and the stop cause are set, and the message must speak of the
        // protective stop: the safety mode comes before the program's state.
        w.now.safety_mode = 3;
        w.now.stop_cause = RobotStopCause::PROGRAM_STOPPED;
      },
      DiagnosticStatus::ERROR, "Protective stop: clear its cause, unlock it and play" },
    { "powered off", robot,
      [](HealthWindow& w) {
        // Here too the reason nearest to the robot wins: the message names the robot mode, not the
        // program that does not run.
        w.now.robot_mode = 3;
        w.now.stop_cause = RobotStopCause::PROGRAM_NOT_RUNNING;
      },
      DiagnosticStatus::WARN, "The arm cannot move: robot mode POWER_OFF (3) (power it on and release the brakes)" },
    { "program lost with a position controller", robot,
      [](HealthWindow& w) { w.now.stop_cause = RobotStopCause::COMMAND_CONNECTION_LOST; }, DiagnosticStatus::WARN,
      "A controller commands the joints, but the robot program lost its command connection" },
    { "program stopped, no position controller", robot,
      [](HealthWindow& w) {
        // With joint_control off no controller commands the joints, so a program that does not run
        // is no cause for a warning.
        w.now.stop_cause = RobotStopCause::CONTROL_HANDED_BACK;
        w.now.joint_control = false;
      },
      DiagnosticStatus::OK, "The control program does not run: control was handed back to the robot" },
    { "calibration differs", robot,
      [](HealthWindow& w) {
        w.calibration.match = kestrel_driver::CalibrationMatch::DIFFERS;
        w.calibration.expected = "calib_1";
        w.calibration.robot = "calib_2";
      },
      DiagnosticStatus::WARN, "The robot's calibration checksum calib_2 differs from the description's calib_1" },
    { "no current sample", robot, [](HealthWindow& w) { w.now.last_sample_ns = 0; }, DiagnosticStatus::STALE,
      "No current sample from the robot: its state is not known" },

    { "cycling", loop, [](HealthWindow&) {}, DiagnosticStatus::OK, "Cycling" },
    { "a late cycle now and then", loop, [](HealthWindow& w) { w.now.late_cycles += 5; }, DiagnosticStatus::OK,
      "Cycling" },
    { "many late cycles", loop, [](HealthWindow& w) { w.now.late_cycles += 6; }, DiagnosticStatus::WARN,
      "6 cycles more than one period late in the last second" },
    { "stuck", loop, [](HealthWindow& w) { w.now.cycles = w.before.cycles; }, DiagnosticStatus::ERROR,
      "The control loop did not cycle in the last second" },
    { "no priority on a real-time kernel", loop,
      [](HealthWindow& w) {
        // The problem text is expected word for word at the end of the message.
        w.scheduling.reported = true;
        w.scheduling.kernel_realtime = true;
        w.scheduling.problem = "setting SCHED_FIFO 99 failed: Operation not permitted";
      },
      DiagnosticStatus::WARN,
      "No real-time priority on a real-time kernel: setting SCHED_FIFO 99 failed: Operation not permitted" },

    { "connected", channel, [](HealthWindow&) {}, DiagnosticStatus::OK, "The control program is connected" },
    { "dropped with a position controller", channel,
      [](HealthWindow& w) {
        w.now.driver.program_connected = false;
        w.now.stop_cause = RobotStopCause::COMMAND_CONNECTION_LOST;
      },
      DiagnosticStatus::WARN, "No control program connected: the robot program lost its command connection" },
  };
  for (const Case& c : cases)
  {
    HealthWindow window = secondBefore(running());
    c.change(window);
    diagnostic_updater::DiagnosticStatusWrapper status;
    c.diagnose(window, status);
    // The level is an unsigned char, which a failure would print as a character; the casts make it
    // a number.
    EXPECT_EQ(static_cast<int>(status.level), static_cast<int>(c.level)) << c.what;
    EXPECT_EQ(status.message, c.message) << c.what;
  }
}

TEST(RobotHealth, DiagnosticsValuesGiveTheFigures)
{
  HealthWindow window = secondBefore(running());
  // Only the rise over before makes the rate: 480 commands and 20 keep-alives, together the 500
  // cycles of the second.
  window.now.driver.commands_sent = window.before.driver.commands_sent + 480;
  window.now.driver.keepalives_sent = window.before.driver.keepalives_sent + 20;
  // A plain total instead of a rise, since this figure is told since start.
  window.now.driver.reconnections = 2;
  diagnostic_updater::DiagnosticStatusWrapper status;
  kestrel_driver::diagnoseCommandChannel(window, status);
  EXPECT_EQ(value(status, "Joint commands per second"), "480");
  EXPECT_EQ(value(status, "Keep-alives per second"), "20");
  // The same status is used for three calls. Clearing it keeps value() from finding an entry of
  // the call before.
  status.clearSummary();
  status.values.clear();
  kestrel_driver::diagnoseConnection(window, status);
  EXPECT_EQ(value(status, "Samples in the last second"), "500");
  EXPECT_EQ(value(status, "Reconnections since start"), "2");
  status.values.clear();
  kestrel_driver::diagnoseControlLoop(window, status);
  // One second of summed periods over 500 cycles: 1000000000 ns / 500 = 2 ms.
  EXPECT_EQ(value(status, "Mean period in the last second (ms)"), "2.000");
  EXPECT_EQ(value(status, "Longest period in the last second (ms)"), "2.100");
  EXPECT_EQ(value(status, "Real-time priority"), "not reported by the program that runs the loop");
}
