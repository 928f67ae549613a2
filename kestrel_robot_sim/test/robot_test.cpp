/*
 * Steps a simulated robot sample by sample and checks the states, motion, outputs and refusals it
 * reports. Time is counted in samples rather than measured, which makes watchdogs and transitions
 * exact. A test usually loads a control program, sends command frames under the generation number
 * of its current start, and reads the result from the next step. Requests act on the robot between
 * steps, while sample() gives the last sample again without advancing.
 */
#include <kestrel_robot_sim/robot.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace kestrel_robot_sim;

namespace
{
// One sample lasts 2 ms at this rate. The sample counts written out in the tests, such as 50 for
// 100 ms, depend on it.
constexpr double kRate = 500.0;

/// A robot with a loaded control program and a connected command channel.
class RobotTest : public ::testing::Test
{
protected:
  RobotTest() : robot_(config())
  {
  }

  // Static, so that the constructor can use it to initialise robot_ and the tests can build a
  // fresh robot from it in mid-test.
  static RobotConfig config()
  {
    RobotConfig c;
    c.rate = kRate;
    return c;
  }

  /// Receives a control program whose first frame is due within first_watchdog_ms.
  void loadProgram(uint32_t first_watchdog_ms = 1000)
  {
    robot_.runScript(parseScript("follow_command_channel(\"127.0.0.1\", 50001, " +
                                 std::to_string(first_watchdog_ms) + ")"));
  }

  // Needs a program that accepts commands: without a command target, value() throws
  // std::bad_optional_access.
  uint64_t generation() const
  {
    return robot_.commandTarget().value().generation;
  }

  // Sends a frame under the current generation, so the robot takes it as news of the running
  // program. The same scaling serves positions and velocities.
  void frame(int32_t watchdog_ms, const Joints& q, CommandMode mode)
  {
    CommandFrame f{ watchdog_ms, {}, static_cast<int32_t>(mode) };
    for (size_t i = 0; i < kJointCount; ++i)
    {
      // Values travel as whole millionths, so 0.1 becomes 100000. Rounding matters because a
      // product that lands just below the whole number would otherwise lose a unit.
      f.values[i] = static_cast<int32_t>(std::lround(q[i] * 1e6));
    }
    robot_.commandFrame(generation(), f);
  }

  /// The runtime states of the next n samples.
  std::vector<uint32_t> states(size_t n)
  {
    std::vector<uint32_t> result;
    for (size_t i = 0; i < n; ++i)
    {
      result.push_back(robot_.step().runtime_state);
    }
    return result;
  }

  /// The runtime states of the next n samples as runs: (state, samples in a row).
  std::vector<std::pair<RuntimeState, size_t>> runs(size_t n)
  {
    std::vector<std::pair<RuntimeState, size_t>> result;
    for (const uint32_t state : states(n))
    {
      // A change of state opens a run with count 0, and the increment below counts the sample that
      // opened it. The states playing, playing, stopping thus give (playing, 2), (stopping, 1).
      if (result.empty() || static_cast<uint32_t>(result.back().first) != state)
      {
        result.emplace_back(static_cast<RuntimeState>(state), 0);
      }
      ++result.back().second;
    }
    return result;
  }

  Robot robot_;
};

using Runs = std::vector<std::pair<RuntimeState, size_t>>;
constexpr RuntimeState kStopping = RuntimeState::STOPPING;
constexpr RuntimeState kStopped = RuntimeState::STOPPED;
constexpr RuntimeState kPlaying = RuntimeState::PLAYING;
constexpr RuntimeState kPaused = RuntimeState::PAUSED;
constexpr RuntimeState kResuming = RuntimeState::RESUMING;
constexpr size_t kN = kTransitionSamples;
}  // namespace

TEST_F(RobotTest, StartsStoppedWithoutProgram)
{
  EXPECT_EQ(RuntimeState::STOPPED, robot_.state());
  EXPECT_FALSE(robot_.commandTarget().has_value());
  // With no program loaded there is nothing to play.
  EXPECT_FALSE(robot_.play().done);
  EXPECT_EQ(kDefaultInitialJoints, robot_.step().actual_q);
}

TEST_F(RobotTest, TransitionsPassThroughTheirIntermediateStateForAFixedNumberOfSamples)
{
  loadProgram();
  ASSERT_EQ(RuntimeState::PLAYING, robot_.state());
  struct Case
  {
    Reply (Robot::*request)();
    RuntimeState passing;
    RuntimeState reached;
  };
  const Case cases[] = {
    { &Robot::pause, RuntimeState::PAUSING, RuntimeState::PAUSED },
    { &Robot::play, RuntimeState::RESUMING, RuntimeState::PLAYING },
    { &Robot::stop, RuntimeState::STOPPING, RuntimeState::STOPPED },
  };
  // The order of the cases matters, as each one starts in the state the previous one reached:
  // playing, then paused, then playing again.
  for (const Case& c : cases)
  {
    // Renews the watchdog for 500 samples, far longer than one case takes, so that a state change
    // can come from the request alone.
    frame(1000, robot_.sample().actual_q, CommandMode::IDLE);
    ASSERT_TRUE((robot_.*c.request)().done) << stateName(c.passing);
    EXPECT_EQ((Runs{ { c.passing, kN }, { c.reached, 3 } }), runs(kN + 3)) << stateName(c.passing);
  }
  EXPECT_FALSE(robot_.commandTarget().has_value());
}

TEST_F(RobotTest, RequestsThatTheStateDoesNotAllowAreRefused)
{
  struct Case
  {
    const char* setup;  ///< how to get into the state
    Reply (Robot::*request)();
    bool done;
  };
  // Play is accepted while stopping, since the start then waits for the stop to finish, but
  // refused while pausing.
  const Case cases[] = {
    { "stopped", &Robot::pause, false },  { "stopped", &Robot::stop, false },  { "playing", &Robot::play, false },
    { "paused", &Robot::pause, false },   { "pausing", &Robot::play, false },  { "paused", &Robot::stop, true },
    { "stopping", &Robot::play, true },   { "stopping", &Robot::pause, false },
  };
  for (const Case& c : cases)
  {
    // The assignment yields robot_ itself, so r and the fixture's helpers act on the same robot,
    // and no state is carried over from the previous case.
    Robot& r = robot_ = Robot(config());
    const std::string setup = c.setup;
    if (setup != "stopped")
    {
      loadProgram();
    }
    if (setup == "paused" || setup == "pausing")
    {
      r.pause();
      // The full number of samples completes the pause; a single one leaves the robot in the
      // middle of it.
      states(setup == "paused" ? kTransitionSamples : 1);
    }
    if (setup == "stopping")
    {
      r.stop();
    }
    const RuntimeState before = r.state();
    const Reply reply = (r.*c.request)();
    EXPECT_EQ(c.done, reply.done) << c.setup << ": " << reply.text;
    if (!reply.done)
    {
      EXPECT_EQ(before, r.state()) << c.setup;
    }
  }
}

TEST_F(RobotTest, PlayAfterStopRunsTheLoadedProgramAgainAsANewStart)
{
  loadProgram();
  const uint64_t first = generation();
  robot_.stop();
  ASSERT_TRUE(robot_.play().done);  // while stopping: starts once stopped
  // No stopped sample comes in between: the waiting start takes effect where the first stopped
  // sample would be.
  EXPECT_EQ((Runs{ { kStopping, kN }, { kPlaying, 1 } }), runs(kN + 1));
  // Each start gets a higher number, which lets the robot tell late frames of an earlier start
  // from current ones.
  EXPECT_GT(generation(), first);

  // A new control program replaces the running one the same way.
  const uint64_t second = generation();
  robot_.runScript(parseScript("follow_command_channel(\"127.0.0.2\", 60000)"));
  // The old target is gone at once, although the old program still needs kN samples to stop.
  EXPECT_FALSE(robot_.commandTarget().has_value());
  EXPECT_EQ((Runs{ { kStopping, kN }, { kPlaying, 1 } }), runs(kN + 1));
  EXPECT_EQ("127.0.0.2", robot_.commandTarget().value().host);
  EXPECT_GT(generation(), second);
}

TEST_F(RobotTest, WatchdogEndsTheProgramOnlyWhileItExecutes)
{
  // The first frame is due within 100 ms: 50 samples at 500 Hz, the 50th already stops.
  loadProgram(100);
  // The 60 samples add up with kN at 10: 49 playing, 10 stopping and 1 stopped. Another transition
  // length needs another total here.
  EXPECT_EQ((Runs{ { kPlaying, 49 }, { kStopping, kN }, { kStopped, 1 } }), runs(60));

  robot_ = Robot(config());
  loadProgram(100);
  states(40);
  // A watchdog of 20 ms is 10 samples, so nine more play and the tenth is already stopping.
  frame(20, robot_.sample().actual_q, CommandMode::IDLE);
  EXPECT_EQ((Runs{ { kPlaying, 9 }, { kStopping, 1 } }), runs(10));

  // Paused for long: no watchdog; back in playing the last frame's watchdog (30 ms) counts again.
  robot_ = Robot(config());
  loadProgram(100);
  frame(30, robot_.sample().actual_q, CommandMode::IDLE);
  robot_.pause();
  // The 1000 extra samples are 2 s, many times the 30 ms watchdog, and must still not end the
  // program.
  states(kN + 1000);
  EXPECT_EQ(kPaused, robot_.state());
  robot_.play();
  // Resuming does not use up the watchdog either. Its 30 ms are 15 samples, counted from the first
  // playing one: 14 play and the 15th stops.
  EXPECT_EQ((Runs{ { kResuming, kN }, { kPlaying, 14 }, { kStopping, 1 } }), runs(kN + 15));
}

TEST_F(RobotTest, ProgramEndsOnModeEndAndOnTheConnectionButNotOnStaleNews)
{
  loadProgram();
  // The number g + 1 belongs to no start so far, so neither the ended connection nor the frame
  // reported under it may touch the running program.
  const uint64_t g = generation();
  robot_.commandEnded(g + 1, "stale");
  robot_.commandFrame(g + 1, CommandFrame{ 100, {}, -1 });
  EXPECT_TRUE(robot_.programRunning());
  frame(100, {}, CommandMode::END);
  // The end takes effect within the call, before another sample is taken.
  EXPECT_EQ(kStopping, robot_.state());

  robot_ = Robot(config());
  loadProgram();
  robot_.commandEnded(generation(), "closed");
  EXPECT_EQ(RuntimeState::STOPPING, robot_.state());
  EXPECT_FALSE(robot_.commandTarget().has_value());
}

TEST_F(RobotTest, MalformedFramesChangeNothing)
{
  loadProgram(100);
  const Joints far = { 0, 0, 0, 0, 0, 6.3 };
  // In order: two unknown modes, a zero watchdog with modes 1 and 2, a negative watchdog, and a
  // joint at 6.3 rad, just beyond a full turn of about 6.283.
  const CommandFrame frames[] = {
    { 1000, {}, 3 },
    { 1000, {}, -2 },
    { 0, {}, 1 },
    { 0, {}, 2 },
    { -5, {}, 0 },
    { 1000, { 0, 0, 0, 0, 0, static_cast<int32_t>(far[5] * 1e6) }, 1 },
  };
  for (const CommandFrame& f : frames)
  {
    robot_.commandFrame(generation(), f);
  }
  EXPECT_EQ(kDefaultInitialJoints, robot_.sample().target_q);
  // Had a frame with 1000 ms been accepted, the program would still be playing. The stop at sample
  // 50 shows that the first 100 ms deadline stayed in force.
  EXPECT_EQ((Runs{ { kPlaying, 49 }, { kStopping, 1 } }), runs(50));
}

TEST_F(RobotTest, JointsMoveAtTheLimitTimesScalingTimesSlider)
{
  loadProgram();
  robot_.setSpeedScaling(0.5);
  robot_.setSpeedSlider(0.4);
  robot_.setJointBlocked(2, true);
  // Frames carry micro-radians, so the target is one.
  Joints target = kDefaultInitialJoints;
  target[0] = 0.1;
  target[1] = -1.6208;
  target[2] = 1.6708;
  frame(1000, target, CommandMode::FOLLOW);
  for (double& v : target)
  {
    // Repeats the rounding of frame() and the way back to radians, so the comparisons below can be
    // exact.
    v = std::lround(v * 1e6) * 1e-6;
  }
  // The factors multiply: 0.5 times 0.4 leaves a fifth of the joint speed limit.
  const double speed = kJointSpeedLimit * 0.5 * 0.4;
  const Sample& s = robot_.step();
  // When following positions, a joint has its full permitted speed in the first sample, without a
  // ramp. The blocked joint stays at zero although its target differs.
  EXPECT_DOUBLE_EQ(speed, s.actual_qd[0]);
  EXPECT_DOUBLE_EQ(-speed, s.actual_qd[1]);
  EXPECT_EQ(0.0, s.actual_qd[2]);
  EXPECT_DOUBLE_EQ(kDefaultInitialJoints[0] + speed / kRate, s.actual_q[0]);
  // The reported target is the commanded one at once, even for the joint that cannot move.
  EXPECT_EQ(target, s.target_q);
  states(300);
  // Exact equality is meant: the last step lands on the target instead of passing it, and the
  // velocity then drops to exactly zero.
  EXPECT_EQ(target[0], robot_.sample().actual_q[0]);
  EXPECT_EQ(target[1], robot_.sample().actual_q[1]);
  EXPECT_EQ(kDefaultInitialJoints[2], robot_.sample().actual_q[2]);
  EXPECT_EQ((Joints{}), robot_.sample().actual_qd);

  // A keep-alive holds the arm where it is.
  robot_.setJointBlocked(2, false);
  // The frame's values are zeros, yet they are not a target: in this mode the arm's present
  // position becomes the target.
  frame(1000, {}, CommandMode::IDLE);
  EXPECT_EQ(robot_.sample().actual_q, robot_.step().target_q);
}

TEST_F(RobotTest, VelocitiesAreFollowedScaledWithinTheLimitsAndEveryEndBrakesOrStops)
{
  loadProgram();
  robot_.setSpeedScaling(0.5);
  robot_.setSpeedSlider(0.8);
  // The largest change of velocity that one sample may bring.
  const double max_change = kJointAccelerationLimit / kRate;
  struct Case
  {
    const char* end;
    bool brakes;  ///< false: stands at once
  };
  const Case cases[] = {
    { "keep-alive", true }, { "position frame", true }, { "watchdog", true },
    { "pause", true },      { "stop", true },           { "protective stop", false },
  };
  // One robot goes through the cases in turn, so the end of the loop body has to leave a newly
  // started program behind, whatever ended the motion.
  for (const Case& c : cases)
  {
    // Joint 0 within its speed limit, joint 1 beyond it; joint 2 blocked.
    robot_.setJointBlocked(2, true);
    const Joints velocities = { 0.5, -4.0, 1.0, 0.0, 0.0, 0.0 };
    const Joints start = robot_.sample().actual_q;
    frame(20, velocities, CommandMode::FOLLOW_VELOCITY);
    // Adds up the reported velocities, to check that positions and velocities in the samples
    // agree.
    Joints q = start;
    double previous = 0.0;
    for (int i = 0; i < 200; ++i)
    {
      // A new frame every 10 ms keeps the 20 ms watchdog from firing. The last one comes at i =
      // 195, so five of its ten samples are used up when the loop ends and five are left for the
      // watchdog case.
      if (i % 5 == 0)
      {
        frame(20, velocities, CommandMode::FOLLOW_VELOCITY);
      }
      const Sample& s = robot_.step();
      EXPECT_GE(max_change + 1e-12, std::fabs(s.actual_qd[1] - previous)) << c.end;
      previous = s.actual_qd[1];
      for (size_t j = 0; j < kJointCount; ++j)
      {
        q[j] += s.actual_qd[j] / kRate;
        EXPECT_NEAR(q[j], s.actual_q[j], 1e-9) << c.end << " joint " << j;
      }
    }
    // Scaling and slider apply to the requested velocity: 0.5 rad/s times 0.5 times 0.8 gives 0.2
    // rad/s.
    EXPECT_DOUBLE_EQ(0.5 * 0.5 * 0.8, robot_.sample().actual_qd[0]) << c.end;
    // The request of -4.0 is first cut to the joint limit and then scaled, so joint 1 moves at 0.4
    // of the limit.
    EXPECT_DOUBLE_EQ(-kJointSpeedLimit * 0.5 * 0.8, robot_.sample().actual_qd[1]) << c.end;
    EXPECT_EQ(0.0, robot_.sample().actual_qd[2]) << c.end;
    EXPECT_EQ(start[2], robot_.sample().actual_q[2]) << c.end;

    const std::string end = c.end;
    Joints away = robot_.sample().actual_q;
    // Joint 0 is moving in the positive direction, so a target behind it forces the arm to brake
    // before it can follow.
    away[0] -= 0.2;
    // The watchdog case has no branch: sending nothing more is what ends the motion.
    if (end == "keep-alive")
    {
      frame(1000, {}, CommandMode::IDLE);
    }
    else if (end == "position frame")
    {
      frame(1000, away, CommandMode::FOLLOW);
    }
    else if (end == "pause")
    {
      robot_.pause();
    }
    else if (end == "stop")
    {
      robot_.stop();
    }
    else if (end == "protective stop")
    {
      robot_.protectiveStop();
    }
    const Joints moving = robot_.sample().actual_qd;
    int samples = 0;
    for (; samples < 200 && robot_.sample().actual_qd != Joints{}; ++samples)
    {
      const Sample& s = robot_.step();
      for (size_t j = 0; j < kJointCount && c.brakes; ++j)
      {
        // Bounds the average change per sample since braking began, that is the total change
        // divided by the samples taken so far.
        EXPECT_GE(max_change + 1e-12, std::fabs(s.actual_qd[j] - moving[j]) / (samples + 1)) << c.end << j;
      }
    }
    // The watchdog fires five samples after the last frame.
    const double braking_samples = std::fabs(moving[1]) / max_change + (end == "watchdog" ? 5 : 0);
    if (c.brakes)
    {
      EXPECT_NEAR(braking_samples, samples, 2.0) << c.end;
    }
    else
    {
      // The stop itself takes no sample: sample() still shows the motion from before the request,
      // and the first step after it reports zero.
      EXPECT_EQ(1, samples) << c.end;
    }
    if (end == "keep-alive" || end == "pause")
    {
      EXPECT_EQ(robot_.sample().actual_q, robot_.sample().target_q) << c.end << ": holds where it came to stand";
    }
    if (end == "position frame")
    {
      states(300);
      EXPECT_NEAR(away[0], robot_.sample().actual_q[0], 1e-6) << "followed once standing";
    }
    // Back to a running program for the next case.
    if (end == "pause")
    {
      robot_.play();
      states(kN);
    }
    if (end == "protective stop")
    {
      // Play is refused in a protective stop, so this has to come before the restart below.
      robot_.unlockProtectiveStop();
    }
    // In some cases the program is already stopping or stopped and this request is refused. The
    // reply is ignored, because the samples that follow end in the stopped state either way.
    robot_.stop();
    states(kN + 1);
    ASSERT_TRUE(robot_.play().done) << c.end;
  }
}

TEST_F(RobotTest, ReportedSpeedScalingFollowsThePauseRamp)
{
  loadProgram();
  robot_.setSpeedScaling(0.5);
  frame(1000, robot_.sample().actual_q, CommandMode::IDLE);
  EXPECT_EQ(0.5, robot_.step().speed_scaling);

  robot_.pause();
  std::vector<double> pausing;
  for (size_t i = 0; i < kN; ++i)
  {
    pausing.push_back(robot_.step().speed_scaling);
  }
  // The first pausing sample is already one part down: with kN at 10 it reports 0.5 * 9 / 10 =
  // 0.45, and the last one reports 0.
  EXPECT_DOUBLE_EQ(0.5 * (kN - 1) / kN, pausing.front());
  EXPECT_EQ(0.0, pausing.back());
  // Sorted when read backwards means that the scaling does not rise at any point while pausing.
  EXPECT_TRUE(std::is_sorted(pausing.rbegin(), pausing.rend()));
  EXPECT_EQ(0.0, robot_.step().speed_scaling);  // paused

  robot_.play();
  EXPECT_DOUBLE_EQ(0.5 / kN, robot_.step().speed_scaling);
  // One resuming sample was taken above, so these are the other kN - 1 and the first playing one.
  states(kN);
  EXPECT_EQ(RuntimeState::PLAYING, robot_.state());
  EXPECT_EQ(0.5, robot_.step().speed_scaling);
}

TEST_F(RobotTest, ArmMovesByHandOnlyWhileStopped)
{
  const Joints q = { 0.1, 0.2, 0.3, 0.4, 0.5, 0.6 };
  ASSERT_TRUE(robot_.setJoints(q).done);
  EXPECT_EQ(q, robot_.step().actual_q);
  // The target moves along with the arm; otherwise the arm would have a reason to leave the place
  // it was put.
  EXPECT_EQ(q, robot_.sample().target_q);
  EXPECT_FALSE(robot_.setJoints({ 0, 0, 0, 0, 0, 7 }).done);
  loadProgram();
  // Six zeros are valid angles, so the refusal here is due to the running program.
  EXPECT_FALSE(robot_.setJoints({}).done);
  EXPECT_EQ(q, robot_.step().actual_q);
}

TEST_F(RobotTest, InputPackagesSetTheSelectedOutputsOnly)
{
  struct Case
  {
    InputPackage input;
    // Standard outputs take bits 0 to 7, configurable ones bits 8 to 15 and tool outputs start at
    // bit 16. In the first case mask 0x05 turns on outputs 0 and 2, and output 1 keeps its value:
    // 0x03 becomes 0x07.
    uint64_t bits;
    // The package carries a fraction. As a voltage it spans 0 to 10 V, so 0.25 gives 2.5; as a
    // current it spans 4 to 20 mA, so 0.5 gives 0.004 + 0.5 * 0.016 = 0.012 A.
    std::array<double, 2> analog;
    // Switching analog output 1 to current clears bit 3, which turns 0xF into 0x7.
    uint32_t types;
    // One bad part refuses the whole package: with a fraction of 1.5 for output 0, the valid 0.5
    // for output 1 is not applied either. A mask bit for an output that does not exist, 0x04 here,
    // is refused too.
    bool refused;
  };
  auto in = [](uint8_t std_mask, uint8_t std, uint8_t conf_mask, uint8_t conf, uint8_t tool_mask, uint8_t tool) {
    InputPackage p;
    p.standard_digital_output_mask = std_mask;
    p.standard_digital_output = std;
    p.configurable_digital_output_mask = conf_mask;
    p.configurable_digital_output = conf;
    p.tool_digital_output_mask = tool_mask;
    p.tool_digital_output = tool;
    return p;
  };
  auto analog = [](uint8_t mask, uint8_t type, double a0, double a1) {
    InputPackage p;
    p.standard_analog_output_mask = mask;
    p.standard_analog_output_type = type;
    p.standard_analog_output_0 = a0;
    p.standard_analog_output_1 = a1;
    return p;
  };
  // Each case starts from standard outputs 0 and 1 on; a refused package changes nothing at all.
  const Case cases[] = {
    { in(0x05, 0xFF, 0, 0, 0, 0), 0x07, { 0, 0 }, 0xF, false },
    { in(0x01, 0x00, 0x80, 0x80, 0x02, 0x02), 0x20000 | 0x8000 | 0x02, { 0, 0 }, 0xF, false },
    { in(0, 0xFF, 0, 0xFF, 0, 0xFF), 0x03, { 0, 0 }, 0xF, false },
    { in(0, 0, 0, 0, 0x04, 0x04), 0x03, { 0, 0 }, 0xF, true },
    { analog(0x01, 0x01, 0.5, 0.9), 0x03, { 5.0, 0 }, 0xF, false },
    { analog(0x03, 0x01, 0.25, 0.5), 0x03, { 2.5, 0.012 }, 0x7, false },
    { analog(0x02, 0x00, 0.0, 1.0), 0x03, { 0, 0.020 }, 0x7, false },
    { analog(0x03, 0x03, 1.5, 0.5), 0x03, { 0, 0 }, 0xF, true },
    { analog(0x04, 0x00, 0.5, 0.5), 0x03, { 0, 0 }, 0xF, true },
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
  {
    robot_ = Robot(config());
    robot_.applyInput(in(0x03, 0x03, 0, 0, 0, 0));
    // The returned text lists what was refused and is empty when the package was accepted.
    const std::string refusals = robot_.applyInput(cases[i].input);
    const Sample& s = robot_.step();
    EXPECT_EQ(cases[i].bits, s.digital_output_bits) << "case " << i;
    EXPECT_DOUBLE_EQ(cases[i].analog[0], s.analog_output[0]) << "case " << i;
    EXPECT_DOUBLE_EQ(cases[i].analog[1], s.analog_output[1]) << "case " << i;
    EXPECT_EQ(cases[i].types, s.analog_io_types) << "case " << i;
    EXPECT_EQ(cases[i].refused, !refusals.empty()) << "case " << i << ": " << refusals;
  }
}

TEST_F(RobotTest, SpeedSliderFromInputsWithinRangeOnly)
{
  // NaN needs its own case, since it compares false with both bounds and would pass a check that
  // just looks for values below 0 or above 1.
  for (const double bad : { -0.1, 1.1, std::nan("") })
  {
    InputPackage p;
    p.speed_slider_mask = 1;
    p.speed_slider_fraction = bad;
    EXPECT_FALSE(robot_.applyInput(p).empty()) << bad;
    EXPECT_EQ(1.0, robot_.step().target_speed_fraction);
  }
  InputPackage p;
  p.speed_slider_fraction = 0.3;
  robot_.applyInput(p);  // mask clear: ignored
  EXPECT_EQ(1.0, robot_.step().target_speed_fraction);
  p.speed_slider_mask = 1;
  robot_.applyInput(p);
  EXPECT_EQ(0.3, robot_.step().target_speed_fraction);
}

TEST_F(RobotTest, ScriptStatementsSetOutputsAndTool)
{
  robot_.runScript(parseScript("set_standard_digital_out(6, True)\nset_tool_digital_out(0, True)\n"
                               "set_tool_voltage(12)"));
  const Sample& s = robot_.step();
  // Standard output 6 is bit 6, and tool output 0 is bit 16.
  EXPECT_EQ((1u << 6) | (1u << 16), s.digital_output_bits);
  EXPECT_EQ(12, s.tool_output_voltage);
  EXPECT_EQ(253u, s.tool_mode);
  EXPECT_GT(s.tool_output_current, 0.0);
  robot_.runScript(parseScript("set_tool_voltage(0)"));
  EXPECT_EQ(255u, robot_.step().tool_mode);
  // The voltage was set to 0 before, so the change of the tool mode back to 253 comes from the
  // communication setting alone.
  robot_.runScript(parseScript("set_tool_communication(True, 115200, 0, 1, 1.5, 3.5)"));
  EXPECT_EQ(253u, robot_.step().tool_mode);
  // These scripts take effect without starting a control program.
  EXPECT_EQ(RuntimeState::STOPPED, robot_.state());
}

TEST_F(RobotTest, SameCallsGiveTheSameSamples)
{
  auto run = [](std::optional<uint64_t> seed) {
    RobotConfig c = config();
    c.payload_kg = 3.0;
    c.seed = seed;
    Robot r(c);
    r.runScript(parseScript("follow_command_channel(\"127.0.0.1\", 1)"));
    // Moves three joints to 0.1, -0.2 and 0.3 rad under a 1000 ms watchdog, so the compared
    // samples include motion.
    CommandFrame f{ 1000, { 100000, -200000, 300000, 0, 0, 0 }, 1 };
    r.commandFrame(r.commandTarget()->generation, f);
    std::vector<Sample> samples;
    for (int i = 0; i < 300; ++i)
    {
      samples.push_back(r.step());
      if (i == 100)
      {
        r.setRate(1000.0);
      }
    }
    return samples;
  };
  auto same = [](const std::vector<Sample>& a, const std::vector<Sample>& b) {
    for (size_t i = 0; i < a.size(); ++i)
    {
      // Compared bit for bit without a tolerance, because equal calls must repeat exactly. Both
      // runs have the same length, which the shared index relies on.
      if (a[i].timestamp != b[i].timestamp || a[i].actual_q != b[i].actual_q ||
          a[i].actual_tcp_force != b[i].actual_tcp_force)
      {
        return false;
      }
    }
    return true;
  };
  const auto plain = run(std::nullopt);
  EXPECT_TRUE(same(plain, run(std::nullopt)));
  EXPECT_TRUE(same(run(7), run(7)));
  EXPECT_FALSE(same(run(7), run(8)));
  // Without a seed the force is exact: a 3 kg payload pulls with 3 times gravity along negative z
  // and not at all along x.
  EXPECT_EQ(-3.0 * kGravity, plain[0].actual_tcp_force[2]);
  EXPECT_EQ(0.0, plain[0].actual_tcp_force[0]);
  // Exactly one period per sample, also across a change of rate.
  EXPECT_EQ(100.0 / kRate, plain[100].timestamp);
  // The rate changes after sample 100, yet sample 101 still comes one old period later, and the
  // new period counts from there: 0.200, 0.202, then 0.203 s.
  EXPECT_DOUBLE_EQ(101.0 / kRate, plain[101].timestamp);
  EXPECT_DOUBLE_EQ(101.0 / kRate + 1.0 / 1000.0, plain[102].timestamp);
}

namespace
{
/// A robot in the given power, brake and safety state, with a running program unless powered off.
struct ModeCase
{
  const char* setup;  ///< "off", "idle", "running" or "protective"
  Reply (Robot::*request)();
  bool done;
  RobotMode robot_mode;    ///< after the request
  SafetyMode safety_mode;  ///< after the request
};
}  // namespace

TEST_F(RobotTest, PowerBrakeAndSafetyRequestsInEveryMode)
{
  constexpr RobotMode kPowerOff = RobotMode::POWER_OFF;
  constexpr RobotMode kIdle = RobotMode::IDLE;
  constexpr RobotMode kRunning = RobotMode::RUNNING;
  constexpr SafetyMode kNormal = SafetyMode::NORMAL;
  constexpr SafetyMode kProtectiveStop = SafetyMode::PROTECTIVE_STOP;
  // Power and safety are separate: switching off in a protective stop leaves the stop in place.
  // Asking again for power on, power off or released brakes is answered as done, but a second
  // protective stop is refused.
  const ModeCase cases[] = {
    { "off", &Robot::powerOn, true, kIdle, kNormal },
    { "off", &Robot::powerOff, true, kPowerOff, kNormal },
    { "off", &Robot::releaseBrakes, false, kPowerOff, kNormal },
    { "off", &Robot::protectiveStop, false, kPowerOff, kNormal },
    { "off", &Robot::unlockProtectiveStop, false, kPowerOff, kNormal },
    { "idle", &Robot::powerOn, true, kIdle, kNormal },
    { "idle", &Robot::releaseBrakes, true, kRunning, kNormal },
    { "idle", &Robot::powerOff, true, kPowerOff, kNormal },
    { "idle", &Robot::protectiveStop, true, kIdle, kProtectiveStop },
    { "running", &Robot::releaseBrakes, true, kRunning, kNormal },
    { "running", &Robot::protectiveStop, true, kRunning, kProtectiveStop },
    { "running", &Robot::unlockProtectiveStop, false, kRunning, kNormal },
    { "running", &Robot::powerOff, true, kPowerOff, kNormal },
    { "protective", &Robot::protectiveStop, false, kRunning, kProtectiveStop },
    { "protective", &Robot::unlockProtectiveStop, true, kRunning, kNormal },
    { "protective", &Robot::powerOff, true, kPowerOff, kProtectiveStop },
    { "protective", &Robot::releaseBrakes, true, kRunning, kProtectiveStop },
  };
  for (const ModeCase& c : cases)
  {
    RobotConfig powered_off = config();
    powered_off.powered_off = true;
    // The default configuration starts up running. The other setups start powered off and are
    // brought to their state by requests.
    Robot& r = robot_ = Robot(std::string(c.setup) == "running" ? config() : powered_off);
    const std::string setup = c.setup;
    if (setup != "off")
    {
      r.powerOn();
    }
    if (setup == "running" || setup == "protective")
    {
      r.releaseBrakes();
    }
    if (setup == "protective")
    {
      r.protectiveStop();
    }
    const Reply reply = (r.*c.request)();
    EXPECT_EQ(c.done, reply.done) << setup << ": " << reply.text;
    EXPECT_EQ(c.robot_mode, r.robotMode()) << setup << ": " << reply.text;
    EXPECT_EQ(c.safety_mode, r.safetyMode()) << setup << ": " << reply.text;
    // The sample must report the same modes as the accessors, since it carries them as plain
    // numbers.
    const Sample& s = r.step();
    EXPECT_EQ(static_cast<int32_t>(c.robot_mode), s.robot_mode) << setup << ": " << reply.text;
    EXPECT_EQ(static_cast<int32_t>(c.safety_mode), s.safety_mode) << setup << ": " << reply.text;
  }
}

TEST_F(RobotTest, TheControlProgramRunsOnlyWhileRunningAndNormal)
{
  RobotConfig c = config();
  c.powered_off = true;
  robot_ = Robot(c);
  // Read before the first step: the initial sample already shows the powered-off mode, whose
  // number is 3.
  EXPECT_EQ(3, robot_.sample().robot_mode);
  loadProgram();
  EXPECT_FALSE(robot_.programRunning()) << "started while powered off";
  // The program is loaded and named even though it could not start, so play can run it later.
  EXPECT_EQ(kControlProgramName, robot_.programName());
  EXPECT_EQ("cannot play while powered off", robot_.play().text);
  robot_.powerOn();
  EXPECT_EQ("cannot play while the brakes are engaged", robot_.play().text);
  robot_.releaseBrakes();
  robot_.protectiveStop();
  EXPECT_EQ("cannot play in a protective stop", robot_.play().text);
  robot_.unlockProtectiveStop();
  // Clearing the last obstacle does not start the program by itself; it takes an explicit play.
  EXPECT_FALSE(robot_.programRunning());
  ASSERT_TRUE(robot_.play().done);
  EXPECT_EQ(kPlaying, robot_.state());
}

TEST_F(RobotTest, ProtectiveStopAndPowerOffHaltTheArmWhereItIsAndEndTheProgram)
{
  for (Reply (Robot::*fault)() : { &Robot::protectiveStop, &Robot::powerOff })
  {
    robot_ = Robot(config());
    loadProgram();
    Joints target = kDefaultInitialJoints;
    // A turn of 1 rad cannot be finished in the 50 samples below, which are 0.1 s, so the fault
    // hits a moving arm.
    target[0] += 1.0;
    frame(1000, target, CommandMode::FOLLOW);
    states(50);
    // Has to be read before the fault, because afterwards there is no command target to take it
    // from.
    const uint64_t before = generation();
    ASSERT_TRUE((robot_.*fault)().done);
    // Taken before another step, so the comparison below also rules out a last bit of motion in
    // the sample after the fault.
    const Joints held = robot_.sample().actual_q;
    EXPECT_FALSE(robot_.commandTarget().has_value());
    // Frames of the ended program are stale news: the arm stays put through stopping and after.
    robot_.commandFrame(before, CommandFrame{ 1000, {}, 1 });
    EXPECT_EQ((Runs{ { kStopping, kN }, { kStopped, 5 } }), runs(kN + 5));
    EXPECT_EQ(held, robot_.sample().actual_q);
    EXPECT_EQ(held, robot_.sample().target_q);
    EXPECT_EQ((Joints{}), robot_.sample().actual_qd);
    EXPECT_FALSE(robot_.play().done);
  }
}

TEST_F(RobotTest, APendingStartDoesNotOutliveAProtectiveStop)
{
  loadProgram();
  robot_.stop();
  ASSERT_TRUE(robot_.play().done);  // starts once stopped
  robot_.protectiveStop();
  // Unlocks while the program is still stopping, when a start would be allowed again. Ending up
  // stopped therefore shows that the waiting start was dropped, not merely blocked.
  robot_.unlockProtectiveStop();
  EXPECT_EQ((Runs{ { kStopping, kN }, { kStopped, 5 } }), runs(kN + 5));
}

TEST_F(RobotTest, LoadNamesTheProgramOnlyWhileNoneRuns)
{
  EXPECT_EQ("", robot_.programName());
  ASSERT_TRUE(robot_.loadProgram("cell 3.urp").done);
  EXPECT_EQ("cell 3.urp", robot_.programName());
  // The fixture's helper, not the robot's method of the same name: it runs a control script, which
  // replaces the loaded name.
  loadProgram();
  EXPECT_EQ(kControlProgramName, robot_.programName());
  const Reply refused = robot_.loadProgram("other.urp");
  EXPECT_EQ("cannot load a program while playing", refused.text);
  EXPECT_EQ(kControlProgramName, robot_.programName());
  robot_.stop();
  // Once the stopping samples have been taken no program runs, and loading is accepted again.
  states(kN);
  EXPECT_TRUE(robot_.loadProgram("other.urp").done);
  ASSERT_TRUE(robot_.play().done);
  // Play keeps the loaded name and does not go back to that of the control program.
  EXPECT_EQ("other.urp", robot_.programName());
}
