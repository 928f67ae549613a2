// The simulator executable against a minimal client of its channels, as the driver would see it.
#include "command_peer.h"
#include "rtde_client.h"

#include <kestrel_robot_sim/launcher/line_client.h>
#include <kestrel_robot_sim/launcher/protocol_document.h>
#include <kestrel_robot_sim/launcher/simulated_robot.h>
#include <kestrel_robot_sim/launcher/socket_io.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

using namespace kestrel_robot_sim::launcher;
using namespace probe;

namespace
{
constexpr double kPi = 3.14159265358979323846;

/// Every output field that the robot offers, with its type.
const std::vector<std::pair<std::string, std::string>> kOutputFields = {
  { "timestamp", "DOUBLE" },
  { "actual_q", "VECTOR6D" },
  { "actual_qd", "VECTOR6D" },
  { "target_q", "VECTOR6D" },
  { "actual_TCP_pose", "VECTOR6D" },
  { "actual_TCP_force", "VECTOR6D" },
  { "target_speed_fraction", "DOUBLE" },
  { "speed_scaling", "DOUBLE" },
  { "runtime_state", "UINT32" },
  { "robot_mode", "INT32" },
  { "safety_mode", "INT32" },
  { "actual_digital_input_bits", "UINT64" },
  { "actual_digital_output_bits", "UINT64" },
  { "standard_analog_input0", "DOUBLE" },
  { "standard_analog_input1", "DOUBLE" },
  { "standard_analog_output0", "DOUBLE" },
  { "standard_analog_output1", "DOUBLE" },
  { "analog_io_types", "UINT32" },
  { "tool_mode", "UINT32" },
  { "tool_analog_input0", "DOUBLE" },
  { "tool_analog_input1", "DOUBLE" },
  { "tool_analog_input_types", "UINT32" },
  { "tool_output_voltage", "INT32" },
  { "tool_output_current", "DOUBLE" },
  { "tool_temperature", "DOUBLE" },
};

/// Every input field that the robot accepts, with its type.
const std::vector<std::pair<std::string, std::string>> kInputFields = {
  { "speed_slider_mask", "UINT32" },
  { "speed_slider_fraction", "DOUBLE" },
  { "standard_digital_output_mask", "UINT8" },
  { "standard_digital_output", "UINT8" },
  { "configurable_digital_output_mask", "UINT8" },
  { "configurable_digital_output", "UINT8" },
  { "tool_digital_output_mask", "UINT8" },
  { "tool_digital_output", "UINT8" },
  { "standard_analog_output_mask", "UINT8" },
  { "standard_analog_output_type", "UINT8" },
  { "standard_analog_output_0", "DOUBLE" },
  { "standard_analog_output_1", "DOUBLE" },
};

// Keeps the order of the table, as types() does, so that the robot's reply can be compared with
// the request position by position.
std::vector<std::string> names(const std::vector<std::pair<std::string, std::string>>& fields)
{
  std::vector<std::string> result;
  for (const auto& f : fields)
  {
    result.push_back(f.first);
  }
  return result;
}

std::vector<std::string> types(const std::vector<std::pair<std::string, std::string>>& fields)
{
  std::vector<std::string> result;
  for (const auto& f : fields)
  {
    result.push_back(f.second);
  }
  return result;
}

// The usual recipe of the tests on programs and motion. A sample holds just the fields of its
// recipe, and reading another one with at() throws.
const std::vector<std::string> kStateFields = { "timestamp", "runtime_state", "actual_q", "actual_qd", "target_q" };

// Samples decode to vectors of double for integer fields as well, hence the cast back; a double
// holds each 32-bit value exactly.
uint32_t state(const Values& v)
{
  return static_cast<uint32_t>(v.at("runtime_state")[0]);
}

/// One simulator per test, each on its own address; the test ends by checking that SIGTERM ends it cleanly.
class Conformance : public ::testing::Test
{
protected:
  // The ports are the same in each test, so the address is what keeps simulators that run side by
  // side apart. The function returns void because the ASSERT macros need that.
  void start(const std::string& address, const std::vector<std::string>& args = {})
  {
    address_ = address;
    sim_ = std::make_unique<SimulatedRobot>(address, args);
    ASSERT_TRUE(sim_->ready()) << "see " << sim_->logPath();
    ASSERT_TRUE(dashboard_.connect(address, 41012));
  }

  void TearDown() override
  {
    // A test that stops the simulator itself has to reset sim_, as otherwise it would be stopped a
    // second time here.
    if (sim_)
    {
      EXPECT_EQ(0, sim_->stop()) << "see " << sim_->logPath();
    }
  }

  std::string dash(const std::string& line)
  {
    return dashboard_.request(line);
  }

  bool connectRTDE(RTDEClient& client)
  {
    return client.connect(address_, 41010);
  }

  void sendScript(const std::string& text)
  {
    // One connection carries one script and closes right after the text. Returning from here does
    // not mean that the robot has taken the script up, so callers wait for its effect.
    const int fd = connectTcp(address_, 41011, 2000);
    ASSERT_GE(fd, 0);
    writeAll(fd, text.data(), text.size());
    close(fd);
  }

  /// Sends a control program for peer and waits for the robot to connect; the robot's address.
  std::string startProgram(CommandPeer& peer, int first_watchdog_ms = 60000)
  {
    // The robot opens the command connection, not the test: the script tells it the peer's port
    // and how long to wait for the first frame. The default of 60 s keeps that watchdog out of
    // tests that are about something else. An empty result means that no connection came.
    sendScript("follow_command_channel(\"127.0.0.1\", " + std::to_string(peer.port()) + ", " +
               std::to_string(first_watchdog_ms) + ")\n");
    return peer.accept();
  }

  /// Reads samples until one satisfies done; that sample, or empty after timeout_ms.
  static std::optional<Values> waitFor(RTDEClient& client, const std::function<bool(const Values&)>& done,
                                       int timeout_ms = 3000)
  {
    // Samples that do not match are consumed, so a following waitFor() goes on from the sample
    // after the match. Tests use this to check an order of states.
    const double deadline = nowMs() + timeout_ms;
    while (nowMs() < deadline)
    {
      auto sample = client.nextSample();
      if (sample && done(*sample))
      {
        return sample;
      }
    }
    return std::nullopt;
  }

  /// The runtime states of the samples until one in final, as runs (state, samples in a row).
  static std::vector<std::pair<uint32_t, size_t>> statesUntil(RTDEClient& client, uint32_t final)
  {
    // Samples with states 2, 2, ten times 3 and then 4 give (2, 2), (3, 10), (4, 1). The last run
    // is cut off at its first sample, so callers look at the run before it, whose length is
    // complete.
    std::vector<std::pair<uint32_t, size_t>> runs;
    const double deadline = nowMs() + 3000;
    while (nowMs() < deadline && (runs.empty() || runs.back().first != final))
    {
      const auto sample = client.nextSample();
      if (!sample)
      {
        // No sample came; the runs so far are returned, and callers check that there are enough of
        // them.
        break;
      }
      if (runs.empty() || runs.back().first != state(*sample))
      {
        runs.emplace_back(state(*sample), 0);
      }
      ++runs.back().second;
    }
    return runs;
  }

  /// Polls the dashboard until the runtime state is expected.
  bool dashboardState(uint32_t expected)
  {
    // Asks every 10 ms or so and can miss a short state: pausing, for instance, lasts ten samples,
    // which is 20 ms at 500 Hz. It suits states that last, and tests without an RTDE client.
    const double deadline = nowMs() + 3000;
    while (nowMs() < deadline)
    {
      if (dash("runtime_state") == "ok " + std::to_string(expected))
      {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  std::unique_ptr<SimulatedRobot> sim_;
  LineClient dashboard_;
  std::string address_;
};
}  // namespace

TEST_F(Conformance, HandshakeVersionsAndTextOnConnect)
{
  start("127.0.6.10", { "--version", "5.4.3" });
  struct Case
  {
    uint16_t version;
    uint8_t accepted;
  };
  // Version 2 is the one accepted; its neighbours and the largest 16-bit number are refused. Each
  // case needs a connection of its own, because the text message arrives on connecting. A refused
  // version does not end the connection, which still has to answer the request for the controller
  // version.
  for (const Case c : { Case{ 2, 1 }, Case{ 1, 0 }, Case{ 3, 0 }, Case{ 0xFFFF, 0 } })
  {
    RTDEClient client;
    ASSERT_TRUE(connectRTDE(client));
    const auto text = client.receive();
    ASSERT_TRUE(text.has_value());
    ASSERT_EQ('M', text->type);
    // The payload is a length byte and a text, a second length byte and text, and a level byte.
    // Texts of 5 and 4 bytes make 5 + 4 + 3 = 12 bytes. The size is checked first so that the
    // second length can be read at all.
    const size_t n = text->payload.at(0);
    ASSERT_GT(text->payload.size(), n + 1);
    const size_t m = text->payload.at(n + 1);
    ASSERT_EQ(n + m + 3, text->payload.size());
    EXPECT_EQ(3, text->payload.back()) << "info level";

    client.send('V', Bytes().u16(c.version).data());
    const auto reply = client.receiveType('V');
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(std::vector<uint8_t>{ c.accepted }, reply->payload) << c.version;
    client.send('v', {});
    const auto version = client.receiveType('v');
    ASSERT_TRUE(version.has_value());
    // The three numbers of the command line are followed by a fourth, which is 0.
    EXPECT_EQ(Bytes().u32(5).u32(4).u32(3).u32(0).data(), version->payload);
  }
}

TEST_F(Conformance, OutputSetUpNamesEveryTypeAndRefusesWhatItCannotServe)
{
  start("127.0.6.11");
  RTDEClient client;
  ASSERT_TRUE(connectRTDE(client));
  ASSERT_TRUE(client.negotiate());
  EXPECT_FALSE(client.start()) << "no recipe yet";

  const Recipe all = client.setupOutputs(500, names(kOutputFields));
  // A recipe id of 0 means refused, here and in the tests below.
  EXPECT_NE(0, all.id);
  EXPECT_EQ(types(kOutputFields), all.types);

  // One unknown name refuses the whole recipe, but the reply still gives the types of the others,
  // so a client can tell which name is at fault.
  const Recipe unknown = client.setupOutputs(500, { "timestamp", "actual_joint_temperatures", "actual_q" });
  EXPECT_EQ(0, unknown.id);
  EXPECT_EQ((std::vector<std::string>{ "DOUBLE", "NOT_FOUND", "VECTOR6D" }), unknown.types);
  // The recipe accepted before is gone too, which is why start() fails although the set-up of all
  // fields had succeeded.
  EXPECT_FALSE(client.start()) << "a refused set-up leaves no recipe";

  // The refused rates are zero, a negative one, one just above 20000 and NaN. NaN compares false
  // with every number, so a check for "too low or too high" alone would let it through.
  for (const double frequency : { 0.0, -500.0, 20001.0, std::nan("") })
  {
    EXPECT_EQ(0, client.setupOutputs(frequency, { "timestamp" }).id) << frequency;
  }
  const Recipe again = client.setupOutputs(125, { "timestamp" });
  EXPECT_NE(0, again.id);
  // A new set-up on the same connection gets a new id, so samples of the old recipe cannot be
  // taken for samples of the new one.
  EXPECT_NE(all.id, again.id);
  EXPECT_TRUE(client.start());
  EXPECT_TRUE(client.nextSample().has_value());
}

// The field tables above, which the set-up tests hold the robot to, are those of the protocol's description.
TEST(ConformanceTables, AreTheFieldTablesOfTheProtocol)
{
  // The comparison goes through maps, so the order of the fields does not matter, while a missing,
  // extra or differently typed field does. Table 0 holds the outputs and table 1 the inputs.
  const ProtocolDocument protocol(ProtocolDocument::protocolPath());
  using Table = std::map<std::string, std::string>;
  EXPECT_EQ(protocol.fields(0), Table(kOutputFields.begin(), kOutputFields.end()));
  EXPECT_EQ(protocol.fields(1), Table(kInputFields.begin(), kInputFields.end()));
}

TEST_F(Conformance, InputSetUpNamesTypesAndKeepsEachFieldToOneClient)
{
  start("127.0.6.12");
  RTDEClient first, second;
  ASSERT_TRUE(connectRTDE(first) && connectRTDE(second));
  ASSERT_TRUE(first.negotiate() && second.negotiate());
  const Recipe all = first.setupInputs(names(kInputFields));
  EXPECT_NE(0, all.id);
  EXPECT_EQ(types(kInputFields), all.types);
  // The owner may set up its fields again.
  EXPECT_NE(0, first.setupInputs({ "speed_slider_mask", "speed_slider_fraction" }).id);

  // The first client holds speed_slider_fraction under both of its set-ups. The reply separates a
  // field that another client owns from one that does not exist.
  const Recipe taken = second.setupInputs({ "speed_slider_fraction", "no_such_input" });
  EXPECT_EQ(0, taken.id);
  EXPECT_EQ((std::vector<std::string>{ "IN_USE", "NOT_FOUND" }), taken.types);

  first.close();
  Recipe freed;
  // The fields become free when the robot notices the closed connection, which takes a moment; the
  // set-up is tried for about two seconds (100 times 20 ms).
  for (int i = 0; i < 100 && freed.id == 0; ++i)
  {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    freed = second.setupInputs({ "speed_slider_fraction" });
  }
  EXPECT_NE(0, freed.id);
  EXPECT_EQ(std::vector<std::string>{ "DOUBLE" }, freed.types);
}

TEST_F(Conformance, SamplesCarryTheRobotsValues)
{
  // Joints at zero and a known payload make the pose and the force computable by hand. No seed is
  // given, so the force is expected without noise and can be compared exactly: 2 kg weigh 19.6133
  // N, along negative z.
  start("127.0.6.13", { "--initial-joints", "0,0,0,0,0,0", "--payload", "2" });
  RTDEClient client;
  ASSERT_TRUE(connectRTDE(client));
  ASSERT_TRUE(client.stream(names(kOutputFields)));
  const auto first = client.nextSample();
  const auto second = client.nextSample();
  ASSERT_TRUE(first && second) << "every sample decodes to the recipe's length";
  const Values& v = *first;
  EXPECT_EQ(std::vector<double>(6, 0.0), v.at("actual_q"));
  EXPECT_EQ(std::vector<double>(6, 0.0), v.at("actual_qd"));
  EXPECT_EQ(std::vector<double>(6, 0.0), v.at("target_q"));
  // Stretched out, tool0 sits at the sum of the arm's lengths, turned by 90 degrees about x.
  const std::vector<double> pose = { -0.76, -0.21, 0.05, kPi / 2, 0, 0 };
  for (size_t i = 0; i < 6; ++i)
  {
    EXPECT_NEAR(pose[i], v.at("actual_TCP_pose")[i], 1e-12) << i;
  }
  EXPECT_EQ((std::vector<double>{ 0, 0, -2 * 9.80665, 0, 0, 0 }), v.at("actual_TCP_force"));
  const std::vector<std::pair<std::string, double>> scalars = {
    { "runtime_state", 1 },  { "robot_mode", 7 },     { "safety_mode", 1 },      { "speed_scaling", 1 },
    { "target_speed_fraction", 1 },                   { "tool_mode", 255 },      { "analog_io_types", 15 },
    { "tool_output_voltage", 0 },                     { "actual_digital_output_bits", 0 },
  };
  for (const auto& s : scalars)
  {
    EXPECT_EQ(s.second, v.at(s.first).at(0)) << s.first;
  }
  // Two samples in a row are one period apart, 0.002 s at 500 Hz.
  EXPECT_NEAR(1.0 / 500, second->at("timestamp")[0] - v.at("timestamp")[0], 1e-12);
  EXPECT_EQ("ok 0,0,0,0,0,0", dash("joints"));
}

TEST_F(Conformance, StreamsAtTheRequestedOrForcedRateWithoutDrift)
{
  struct Case
  {
    const char* address;
    std::vector<std::string> args;
    double requested;
    double expected;
  };
  // The forced rate wins over the requested one: the second case asks for 500 Hz and has to get
  // 2000.
  const Case cases[] = {
    { "127.0.6.14", {}, 250, 250 },
    { "127.0.6.15", { "--force-rate", "2000" }, 500, 2000 },
    { "127.0.6.16", { "--force-rate", "5000" }, 500, 5000 },
  };
  for (const Case& c : cases)
  {
    start(c.address, c.args);
    RTDEClient client;
    ASSERT_TRUE(connectRTDE(client));
    ASSERT_TRUE(client.stream({ "timestamp" }, c.requested));
    // The first sample is dropped, so the clock starts with the stream already running.
    client.nextSample();
    const double begin = nowMs();
    const double first = client.nextSample().value().at("timestamp")[0];
    double last = first;
    size_t count = 1;
    bool steady = true;
    while (nowMs() - begin < 1000)
    {
      const double t = client.nextSample().value().at("timestamp")[0];
      // Compares each step of the timestamp with the period, 0.0005 s at 2000 Hz. One lost or
      // repeated sample is enough to make this false for the rest of the case.
      steady = steady && std::fabs(t - last - 1.0 / c.expected) < 1e-9;
      last = t;
      ++count;
    }
    const double wall_s = (nowMs() - begin) / 1000.0;
    EXPECT_TRUE(steady) << c.address << ": every sample advances the timestamp by one period";
    // The count may be 5 percent off, so 250 Hz passes between 237.5 and 262.5. This bounds the
    // rate in real time, while the check before it concerns simulated time.
    EXPECT_NEAR(c.expected, count / wall_s, 0.05 * c.expected) << c.address;
    // Simulated time keeps pace with the monotonic clock.
    EXPECT_NEAR(wall_s, last - first, 0.05) << c.address;
    // Each case starts its own simulator, so the old one is stopped and checked here; TearDown()
    // then finds none.
    EXPECT_EQ(0, sim_->stop());
    sim_.reset();
  }
}

TEST_F(Conformance, ProgramStatesPassThroughPausingResumingAndStopping)
{
  start("127.0.6.17");
  EXPECT_EQ("error: no program loaded", dash("play"));
  // rfind() with position 0 returns 0 just when the answer starts with that text. The tests use it
  // wherever the rest of the answer does not matter.
  EXPECT_EQ(0u, dash("pause").rfind("error: ", 0));
  EXPECT_EQ(0u, dash("stop").rfind("error: ", 0));
  EXPECT_EQ("ok false", dash("program_running"));
  RTDEClient client;
  ASSERT_TRUE(connectRTDE(client));
  ASSERT_TRUE(client.stream(kStateFields));
  CommandPeer peer;
  EXPECT_EQ(address_, startProgram(peer)) << "the robot connects from its own address";
  // The states met here are 1 stopped, 2 playing, 3 pausing, 4 paused, 5 resuming and 0 stopping.
  ASSERT_TRUE(waitFor(client, [](const Values& v) { return state(v) == 2; }));
  EXPECT_EQ("ok true", dash("program_running"));

  EXPECT_EQ("ok pausing", dash("pause"));
  auto runs = statesUntil(client, 4);
  ASSERT_GE(runs.size(), 2u);
  // A transitional state lasts exactly ten samples, 20 ms at 500 Hz. It is the run before the
  // last, as the last one is the state that was waited for.
  EXPECT_EQ(std::make_pair(3u, size_t(10)), runs[runs.size() - 2]);
  EXPECT_EQ("ok resuming", dash("play"));
  runs = statesUntil(client, 2);
  ASSERT_GE(runs.size(), 2u);
  EXPECT_EQ(std::make_pair(5u, size_t(10)), runs[runs.size() - 2]);
  EXPECT_EQ("ok stopping", dash("stop"));
  runs = statesUntil(client, 1);
  ASSERT_GE(runs.size(), 2u);
  EXPECT_EQ(std::make_pair(0u, size_t(10)), runs[runs.size() - 2]);
  // Stopping also closes the command connection, so the peer has to accept a new one when play
  // starts the program again.
  EXPECT_TRUE(peer.closedByRobot());
  EXPECT_EQ("ok false", dash("program_running"));

  EXPECT_EQ("ok starting program", dash("play"));
  EXPECT_EQ(address_, peer.accept()) << "play runs the loaded program again";
  EXPECT_TRUE(waitFor(client, [](const Values& v) { return state(v) == 2; }));
}

TEST_F(Conformance, WatchdogEndsTheProgramExceptWhilePaused)
{
  start("127.0.6.18");
  RTDEClient client;
  ASSERT_TRUE(connectRTDE(client));
  ASSERT_TRUE(client.stream(kStateFields));
  CommandPeer peer;

  // No frame at all: the first frame's watchdog.
  ASSERT_FALSE(startProgram(peer, 200).empty());
  const auto started = waitFor(client, [](const Values& v) { return state(v) == 2; });
  const auto ended = waitFor(client, [](const Values& v) { return state(v) == 0; });
  ASSERT_TRUE(started && ended);
  // Measured by the timestamps of the samples, so a slow test process does not disturb it. The
  // tolerance of 0.004 s is two samples at 500 Hz.
  EXPECT_NEAR(0.2, ended->at("timestamp")[0] - started->at("timestamp")[0], 0.004);
  EXPECT_TRUE(peer.closedByRobot());

  // Frames in time keep it running; paused, it waits for none; resumed, the last watchdog applies again.
  ASSERT_EQ(0u, dash("play").rfind("ok ", 0)) << "runs now or once stopped";
  ASSERT_FALSE(peer.accept().empty());
  // The frames go on for at least 400 ms, twice the 200 ms given to the first frame, so the
  // program lives on just because the frames renew the watchdog. The last frame leaves 400 ms in
  // force, which the resumed program is measured against.
  for (int i = 0; i < 20; ++i)
  {
    ASSERT_TRUE(peer.sendFrame(400, {}, 0));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ("ok true", dash("program_running"));
  ASSERT_EQ("ok pausing", dash("pause"));
  ASSERT_TRUE(dashboardState(4));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // longer than the watchdog
  EXPECT_EQ("ok 4", dash("runtime_state"));
  ASSERT_EQ("ok resuming", dash("play"));
  // Samples from before the pause still wait in the socket.
  ASSERT_TRUE(waitFor(client, [](const Values& v) { return state(v) == 5; }));
  // State 2 also occurs in the samples from before the pause, so this match means the resumed
  // program just because state 5 has been passed first.
  const auto resumed = waitFor(client, [](const Values& v) { return state(v) == 2; });
  const auto expired = waitFor(client, [](const Values& v) { return state(v) == 0; });
  ASSERT_TRUE(resumed && expired);
  EXPECT_NEAR(0.4, expired->at("timestamp")[0] - resumed->at("timestamp")[0], 0.004);
  EXPECT_TRUE(peer.closedByRobot());
}

TEST_F(Conformance, ProgramEndsOnModeEndAndWhenTheDriverCloses)
{
  start("127.0.6.19");
  CommandPeer peer;
  // The same peer serves both rounds: a frame of mode -1 asks the robot to end the program, then
  // the driver simply closes. The wait for state 1 at the end keeps the second program from
  // starting while the first is still stopping.
  for (const bool by_mode : { true, false })
  {
    ASSERT_FALSE(startProgram(peer).empty());
    ASSERT_TRUE(dashboardState(2));
    if (by_mode)
    {
      peer.sendFrame(100, {}, -1);
      EXPECT_TRUE(peer.closedByRobot());
    }
    else
    {
      peer.closeConnection();
    }
    EXPECT_TRUE(dashboardState(1)) << by_mode;
  }
}

TEST_F(Conformance, JointsFollowTargetsAtTheScaledSpeedLimit)
{
  start("127.0.6.20");
  RTDEClient client;
  ASSERT_TRUE(connectRTDE(client));
  ASSERT_TRUE(client.negotiate());
  const Recipe inputs = client.setupInputs({ "speed_slider_mask", "speed_slider_fraction" });
  ASSERT_TRUE(client.stream(kStateFields));
  ASSERT_TRUE(client.sendInputs(inputs, { { "speed_slider_mask", 1 }, { "speed_slider_fraction", 0.5 } }));
  ASSERT_EQ("ok speed_scaling 0.4", dash("speed_scaling 0.4"));
  ASSERT_EQ("ok blocked joint 1", dash("block_joint 1"));
  CommandPeer peer;
  ASSERT_FALSE(startProgram(peer).empty());
  // Joints 2, 3 and 4 are sent to where they stand at the start, so joints 0 and 5 have to move
  // and joint 1 would if it were not blocked.
  const std::array<double, 6> target = { 0.3, -1.2, 1.5708, -1.5708, -1.5708, -0.2 };
  ASSERT_TRUE(peer.sendFrame(1000, target, 1));

  const auto moving = waitFor(client, [](const Values& v) { return v.at("actual_qd")[0] != 0.0; });
  ASSERT_TRUE(moving);
  // The speed limit of 2 rad/s times the scaling 0.4 times the slider 0.5 gives 0.4 rad/s. The
  // first moving sample must show it in full, so motion towards positions has no ramp, unlike
  // motion by velocities.
  const double speed = 2.0 * 0.4 * 0.5;
  EXPECT_DOUBLE_EQ(speed, moving->at("actual_qd")[0]);
  EXPECT_EQ(0.0, moving->at("actual_qd")[1]) << "blocked";
  EXPECT_DOUBLE_EQ(-speed, moving->at("actual_qd")[5]);
  for (size_t i = 0; i < 6; ++i)
  {
    // target_q holds the commanded positions, including that of the blocked joint, which does not
    // follow.
    EXPECT_NEAR(target[i], moving->at("target_q")[i], 1e-12) << i;
  }
  // Joint 0 needs about 0.75 s for 0.3 rad and joint 5 about 0.5 s for 0.2 rad, so joint 5 has
  // arrived when joint 0 comes to rest.
  const auto arrived = waitFor(client, [](const Values& v) { return v.at("actual_qd")[0] == 0.0; });
  ASSERT_TRUE(arrived);
  EXPECT_NEAR(target[0], arrived->at("actual_q")[0], 1e-12);
  EXPECT_NEAR(target[5], arrived->at("actual_q")[5], 1e-12);
  EXPECT_EQ(-1.5708, arrived->at("actual_q")[1]) << "blocked";
  // A new frame renews the watchdog of 1000 ms, most of which the first motion has used up. Joint
  // 1 then needs about 0.93 s for its 0.3708 rad at 0.4 rad/s.
  peer.sendFrame(1000, target, 1);
  ASSERT_EQ("ok released joint 1", dash("release_joint 1"));
  EXPECT_TRUE(waitFor(client, [&](const Values& v) { return std::fabs(v.at("actual_q")[1] - target[1]) < 1e-12; }));
}

TEST_F(Conformance, JointsFollowVelocitiesWithinTheLimitsAndBrakeWhenVelocityFramesEnd)
{
  start("127.0.6.50");
  RTDEClient client;
  ASSERT_TRUE(connectRTDE(client));
  ASSERT_TRUE(client.stream(kStateFields));
  ASSERT_EQ("ok speed_scaling 0.5", dash("speed_scaling 0.5"));
  CommandPeer peer;
  ASSERT_FALSE(startProgram(peer).empty());
  // 8 rad/s² over a period of 0.002 s is 0.016 rad/s.
  constexpr double kMaxSpeedChange = 8.0 / 500.0;  // the acceleration limit over one sample
  // Joint 5 asks for more than its speed limit of 2 rad/s.
  const std::array<double, 6> velocities = { 0.4, 0.0, -0.2, 0.0, 0.0, -3.0 };
  // Half of the commanded velocities. For joint 5 the limit applies before the scaling: -3.0 is
  // cut to -2.0 and then halved to -1.0; scaling first would give -1.5.
  const std::array<double, 6> scaled = { 0.2, 0.0, -0.1, 0.0, 0.0, -1.0 };

  // Every sample: speeds change within the acceleration limit, positions advance by the speed.
  std::optional<Values> previous;
  double biggest_change = 0.0;
  // Runs on each sample that a wait looks at, not just on the matching one, and previous is kept
  // from one wait to the next. The position must advance by the new speed, not by that of the
  // sample before.
  const auto take = [&](const Values& v) {
    if (previous)
    {
      for (size_t i = 0; i < 6; ++i)
      {
        biggest_change = std::max(biggest_change, std::fabs(v.at("actual_qd")[i] - previous->at("actual_qd")[i]));
        EXPECT_NEAR(previous->at("actual_q")[i] + v.at("actual_qd")[i] / 500.0, v.at("actual_q")[i], 1e-9) << i;
      }
    }
    previous = v;
  };
  const auto atSpeeds = [&](const std::array<double, 6>& speeds) {
    // The speeds are captured by value: the argument is often a temporary that is gone by the time
    // waitFor() calls the predicate.
    return [&, speeds](const Values& v) {
      take(v);
      for (size_t i = 0; i < 6; ++i)
      {
        if (std::fabs(v.at("actual_qd")[i] - speeds[i]) > 1e-9)
        {
          return false;
        }
      }
      return true;
    };
  };
  // Atomic, because the test changes them while the sending thread reads them.
  std::atomic<int32_t> mode{ 2 };
  std::atomic<bool> sending{ true };
  // Sends a frame about every 10 ms against a watchdog of 100 ms, so late wake-ups do not end the
  // program. Mode 2 carries the velocities, mode 0 a keep-alive with zeros.
  std::thread frames([&] {
    while (sending)
    {
      peer.sendFrame(100, mode == 2 ? velocities : std::array<double, 6>{}, mode);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  // Joint 5 has the furthest to go: 1.0 rad/s at 0.016 rad/s per sample takes 63 samples, about
  // 0.13 s.
  const auto cruising = waitFor(client, atSpeeds(scaled));
  ASSERT_TRUE(cruising);
  // The two checks belong together: the biggest change must come close to the limit, which a lower
  // limit would not reach, and must not exceed it beyond rounding.
  EXPECT_LT(0.9, biggest_change / kMaxSpeedChange) << "speeds up at the acceleration limit";
  EXPECT_GE(kMaxSpeedChange + 1e-12, biggest_change);

  // A keep-alive brakes the joints, it does not stop them at once.
  biggest_change = 0.0;
  mode = 0;
  const auto braked = waitFor(client, atSpeeds({}));
  ASSERT_TRUE(braked);
  EXPECT_GE(kMaxSpeedChange + 1e-12, biggest_change);
  // With the joint at rest, the target has to equal the position, so nothing pulls the joint back
  // to where braking began.
  EXPECT_NEAR(braked->at("actual_q")[5], braked->at("target_q")[5], 1e-12) << "holds where it stopped";

  // No more frames: the watchdog ends the program and the joints brake as well.
  mode = 2;
  ASSERT_TRUE(waitFor(client, atSpeeds(scaled)));
  // After the join no frame is under way any more, so the watchdog runs out 100 ms after the last
  // one.
  sending = false;
  frames.join();
  biggest_change = 0.0;
  // atSpeeds() stands first so that it runs on each sample. With the state checked first, the
  // samples before state 1 would be skipped, and with them the braking that is to be measured.
  const auto ended = waitFor(client, [&](const Values& v) { return atSpeeds({})(v) && state(v) == 1; });
  ASSERT_TRUE(ended);
  EXPECT_GE(kMaxSpeedChange + 1e-12, biggest_change);
  EXPECT_LT(0.9, biggest_change / kMaxSpeedChange);
  EXPECT_TRUE(peer.closedByRobot());
}

TEST_F(Conformance, OutputsReflectInputPackagesAndScriptStatements)
{
  start("127.0.6.21");
  RTDEClient client;
  ASSERT_TRUE(connectRTDE(client));
  ASSERT_TRUE(client.negotiate());
  const Recipe inputs = client.setupInputs(names(kInputFields));
  ASSERT_TRUE(client.stream(names(kOutputFields)));
  struct Case
  {
    std::map<std::string, double> input;
    double bits;
    double analog0;
    double slider;
    std::string outputs;
  };
  // The cases build on one another and depend on their order. Standard outputs start at bit 0,
  // configurable ones at bit 8 and tool ones at bit 16. In the second case the mask 0x01 lets one
  // bit of 0xFF through, so 0x05 + 0x100 + 0x20000 = 131333. In the third, an analog value of 0.25
  // with type 1 comes out as 2.5.
  const Case cases[] = {
    { { { "standard_digital_output_mask", 0x0F }, { "standard_digital_output", 0x05 } },
      0x05, 0, 1, "ok digital=5 analog0=0 analog1=0 tool_voltage=0" },
    { { { "configurable_digital_output_mask", 0x01 }, { "configurable_digital_output", 0xFF },
        { "tool_digital_output_mask", 0x02 }, { "tool_digital_output", 0x02 } },
      0x05 | 0x100 | 0x20000, 0, 1, "ok digital=131333 analog0=0 analog1=0 tool_voltage=0" },
    { { { "standard_analog_output_mask", 1 }, { "standard_analog_output_type", 1 },
        { "standard_analog_output_0", 0.25 }, { "speed_slider_mask", 1 }, { "speed_slider_fraction", 0.3 } },
      0x20105, 2.5, 0.3, "ok digital=131333 analog0=2.5 analog1=0 tool_voltage=0" },
    // Out of range: refused, nothing changes.
    { { { "speed_slider_mask", 1 }, { "speed_slider_fraction", 1.5 }, { "standard_analog_output_mask", 1 },
        { "standard_analog_output_0", 2.0 }, { "tool_digital_output_mask", 0x04 }, { "tool_digital_output", 0x04 } },
      0x20105, 2.5, 0.3, "ok digital=131333 analog0=2.5 analog1=0 tool_voltage=0" },
  };
  for (const Case& c : cases)
  {
    ASSERT_TRUE(client.sendInputs(inputs, c.input));
    // For the refused package this matches at once, as the old values are the expected ones. That
    // is why the outputs are looked at again after a pause.
    const auto s = waitFor(client, [&](const Values& v) {
      return v.at("actual_digital_output_bits")[0] == c.bits && v.at("standard_analog_output0")[0] == c.analog0 &&
             v.at("target_speed_fraction")[0] == c.slider;
    });
    EXPECT_TRUE(s) << c.outputs;
    EXPECT_EQ(c.outputs, dash("outputs"));
  }
  // The refused package changed nothing, also a while later.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(cases[3].outputs, dash("outputs"));
  EXPECT_EQ(0.3, client.nextSample().value().at("target_speed_fraction")[0]);
  sendScript("set_standard_digital_out(7, True)\nset_tool_digital_out(1, False)\nset_tool_voltage(24)\n");
  const auto scripted = waitFor(client, [](const Values& v) { return v.at("tool_output_voltage")[0] == 24; });
  ASSERT_TRUE(scripted);
  // The script sets standard output 7 (0x80) and clears tool output 1 (0x20000), so 0x20105
  // becomes 0x105 | 0x80. The outputs it does not mention keep their values.
  EXPECT_EQ(0x105 | 0x80, scripted->at("actual_digital_output_bits")[0]);
  EXPECT_EQ(253, scripted->at("tool_mode")[0]);
  EXPECT_EQ("ok 1", dash("runtime_state")) << "a script without a control program does not run one";
}

TEST_F(Conformance, InputsAreSetFromTheDashboard)
{
  start("127.0.6.22");
  RTDEClient client;
  ASSERT_TRUE(connectRTDE(client));
  ASSERT_TRUE(client.stream({ "actual_digital_input_bits", "standard_analog_input0", "standard_analog_input1" }));
  // Carried out in order: input 0 is set and cleared again, which leaves bits 17 and 9. An index
  // one too high gets an error naming the range, whereas a negative index, a level other than 0 or
  // 1, NaN or a missing value gets the usage.
  const std::pair<const char*, const char*> cases[] = {
    { "set_digital_input 17 1", "ok digital input 17 1" },
    { "set_digital_input 0 1", "ok digital input 0 1" },
    { "set_digital_input 0 0", "ok digital input 0 0" },
    { "set_digital_input 9 1", "ok digital input 9 1" },
    { "set_analog_input 1 3.25", "ok analog input 1 3.25" },
    { "set_digital_input 18 1", "error: digital input must be 0 to 17" },
    { "set_digital_input 1 2", "error: usage: set_digital_input N (0 to 17) 0|1" },
    { "set_digital_input -1 1", "error: usage: set_digital_input N (0 to 17) 0|1" },
    { "set_analog_input 2 1", "error: analog input must be 0 or 1" },
    { "set_analog_input 0 nan", "error: usage: set_analog_input N (0 or 1) VALUE" },
    { "set_analog_input 0", "error: usage: set_analog_input N (0 or 1) VALUE" },
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(c.second, dash(c.first));
  }
  // The analog value is the last one accepted, so a sample that shows it also holds the digital
  // inputs set before it.
  const auto s = waitFor(client, [](const Values& v) { return v.at("standard_analog_input1")[0] == 3.25; });
  ASSERT_TRUE(s);
  EXPECT_EQ((1 << 17) | (1 << 9), s->at("actual_digital_input_bits")[0]);
  EXPECT_EQ(0.0, s->at("standard_analog_input0")[0]);
}

TEST_F(Conformance, DropAndStallOfTheStream)
{
  start("127.0.6.23");
  EXPECT_EQ("error: no RTDE client", dash("drop_rtde"));
  RTDEClient client;
  ASSERT_TRUE(connectRTDE(client));
  ASSERT_TRUE(client.stream({ "timestamp" }));
  ASSERT_TRUE(client.nextSample());
  EXPECT_EQ("ok dropped 1 RTDE connection(s)", dash("drop_rtde"));
  EXPECT_TRUE(closedByPeer(client.fd(), 2000));

  RTDEClient again;
  ASSERT_TRUE(connectRTDE(again));
  ASSERT_TRUE(again.stream({ "timestamp" }));
  double previous = again.nextSample().value().at("timestamp")[0];
  double previous_arrival = nowMs();
  EXPECT_EQ("ok no RTDE output for 300 ms", dash("stall_rtde 300"));
  double longest_gap_ms = 0, jump = 0;
  // Watches for 700 ms, well beyond the stall of 300 ms, and keeps the timestamp jump that belongs
  // to the longest pause between arrivals.
  for (const double begin = nowMs(); nowMs() - begin < 700;)
  {
    const double t = again.nextSample().value().at("timestamp")[0];
    if (nowMs() - previous_arrival > longest_gap_ms)
    {
      longest_gap_ms = nowMs() - previous_arrival;
      jump = t - previous;
    }
    previous = t;
    previous_arrival = nowMs();
  }
  EXPECT_GT(longest_gap_ms, 250);
  // 300 ms of stall and one period of 2 ms. Had the samples been queued, the timestamps would go
  // on in steps of 0.002 s after the pause.
  EXPECT_NEAR(0.302, jump, 0.003) << "the stalled samples are lost, not queued";
  EXPECT_EQ(0u, dash("stall_rtde 0").rfind("error: usage", 0));
}

TEST_F(Conformance, GarbageOfEachKindAndTheSimulatorGoesOn)
{
  start("127.0.6.24");
  // A header of 3 bytes, the recipe id and one double: 12 bytes. The short and the long garbage
  // are 11 and 13 bytes.
  const size_t sample_size = 3 + 1 + 8;
  struct Case
  {
    const char* kind;
    std::vector<std::function<bool(const Packet&)>> expected;  ///< the garbage packets, in order
  };
  const auto unknown = [](const Packet& p) { return p.type == 'Z'; };
  const auto short_data = [&](const Packet& p) { return p.type == 'U' && p.size == sample_size - 1; };
  const auto long_data = [&](const Packet& p) { return p.type == 'U' && p.size == sample_size + 1; };
  // The length byte promises more text than the packet holds.
  const auto bad_text = [](const Packet& p) { return p.type == 'M' && p.payload.at(0) > p.payload.size(); };
  const auto framing = [](const Packet& p) { return p.size < 3; };
  // Without a kind the robot sends all five in this order. The framing garbage has to come last,
  // because it costs the connection.
  const Case cases[] = {
    { "unknown_type", { unknown } },
    { "short_data", { short_data } },
    { "long_data", { long_data } },
    { "bad_text", { bad_text } },
    { "framing", { framing } },
    { "", { unknown, short_data, long_data, bad_text, framing } },
  };
  for (const Case& c : cases)
  {
    RTDEClient client;
    ASSERT_TRUE(connectRTDE(client));
    ASSERT_TRUE(client.stream({ "timestamp" }));
    ASSERT_EQ("ok garbage sent to 1 RTDE connection(s)", dash(std::string("garbage_rtde ") + c.kind));
    size_t found = 0;
    // Regular samples go on between the garbage and are skipped. The limit of 200 packets ends the
    // loop if some garbage does not come.
    for (int i = 0; i < 200 && found < c.expected.size(); ++i)
    {
      const auto packet = client.receive();
      ASSERT_TRUE(packet) << c.kind;
      const bool sample = packet->type == 'U' && packet->size == sample_size;
      if (!sample)
      {
        EXPECT_TRUE(c.expected[found](*packet)) << c.kind << " packet " << found;
        ++found;
      }
    }
    EXPECT_EQ(c.expected.size(), found) << c.kind;
    // A made-up packet of size 2 and type 0 satisfies just the framing check, so this tells
    // whether the case ends with broken framing. The robot then has to close the connection. In
    // the other cases it must stay open, which can be seen only by waiting out the time, hence the
    // short 100 ms.
    const bool broken = c.expected.back()(Packet{ 2, 0, {} });
    EXPECT_EQ(broken, closedByPeer(client.fd(), broken ? 2000 : 100)) << c.kind;
  }
  EXPECT_EQ(0u, dash("garbage_rtde everything").rfind("error: usage", 0));
}

TEST_F(Conformance, DropCommandEndsTheProgram)
{
  start("127.0.6.25");
  EXPECT_EQ("error: no command connection", dash("drop_command"));
  CommandPeer peer;
  ASSERT_FALSE(startProgram(peer).empty());
  ASSERT_TRUE(dashboardState(2));
  EXPECT_EQ("ok command connection dropped", dash("drop_command"));
  EXPECT_TRUE(peer.closedByRobot());
  EXPECT_TRUE(dashboardState(1));
}

TEST_F(Conformance, OverrideFieldSendsTheChosenValueForThatManySamples)
{
  start("127.0.6.33");
  RTDEClient client;
  ASSERT_TRUE(connectRTDE(client));
  ASSERT_TRUE(client.stream({ "actual_TCP_pose", "speed_scaling", "tool_analog_input1" }));
  struct Case
  {
    const char* command;
    const char* field;
    size_t index;
    double value;  // NaN compares by kind
  };
  // In the third command the field is called tool_analog_input and takes index 1, while the recipe
  // field is tool_analog_input1, a scalar read at index 0.
  const Case cases[] = {
    { "override_field actual_TCP_pose 3 1e200 3", "actual_TCP_pose", 3, 1e200 },
    { "override_field speed_scaling 0 nan 2", "speed_scaling", 0, std::nan("") },
    { "override_field tool_analog_input 1 -inf 4", "tool_analog_input1", 0, -INFINITY },
  };
  for (const Case& c : cases)
  {
    const std::string answer = dash(c.command);
    ASSERT_EQ(0u, answer.rfind("ok ", 0)) << answer;
    // The last word of the command is the number of samples, 3 in the first case.
    const uint64_t samples = std::stoull(std::string(c.command).substr(std::string(c.command).rfind(' ') + 1));
    // The first sample after the answer may have left before it; the overridden ones follow in a row.
    size_t overridden = 0;
    bool after = false;
    // Counts matching samples until the first one that differs after them: normal, three times
    // 1e200, normal gives 3 and sets after. Without an end to the override within 20 samples,
    // after stays false.
    for (int i = 0; i < 20 && !after; ++i)
    {
      const double v = client.nextSample().value().at(c.field)[c.index];
      // NaN does not equal itself, so it is recognised by kind.
      const bool hit = std::isnan(c.value) ? std::isnan(v) : v == c.value;
      overridden += hit ? 1 : 0;
      after = !hit && overridden > 0;
    }
    EXPECT_EQ(samples, overridden) << c.command;
    EXPECT_TRUE(after) << c.command;
  }
  // Index 6 lies past a vector of six, index 1 past a scalar, and runtime_state cannot be
  // overridden although it is an output field. The other lines fail as usage errors: zero samples,
  // a value that is no number and a missing count.
  const std::pair<const char*, const char*> refused[] = {
    { "override_field actual_q 6 1 1", "error: no such field and index" },
    { "override_field speed_scaling 1 1 1", "error: no such field and index" },
    { "override_field runtime_state 0 1 1", "error: no such field and index" },
    { "override_field actual_q 0 1 0", "error: usage: override_field" },
    { "override_field actual_q 0 x 1", "error: usage: override_field" },
    { "override_field actual_q 0 1", "error: usage: override_field" },
  };
  for (const auto& c : refused)
  {
    EXPECT_EQ(0u, dash(c.first).rfind(c.second, 0)) << c.first;
  }
}

TEST_F(Conformance, HostileInputOnEveryChannelIsSurvived)
{
  start("127.0.6.26");
  // RTDE: a packet size below 3 ends that connection only; oversized and unknown packets are skipped.
  {
    RTDEClient broken;
    ASSERT_TRUE(connectRTDE(broken));
    // The first two bytes are the size, here 1, less than the header that they are part of. The
    // start of the next packet cannot be found after that, so the robot closes.
    broken.sendRaw({ 0, 1, 'V' });
    EXPECT_TRUE(closedByPeer(broken.fd(), 2000));
  }
  RTDEClient client;
  ASSERT_TRUE(connectRTDE(client));
  ASSERT_TRUE(client.negotiate());
  // Malformed requests get the failure reply of their type; packets that need no reply are dropped.
  struct Case
  {
    uint8_t type;
    std::vector<uint8_t> payload;
    std::vector<uint8_t> reply;  ///< empty: no reply
  };
  // The name of 65000 characters stays just within the 16-bit packet size: 3 + 8 + 65000 = 65011
  // bytes. A refused request is answered in its own type with a 0.
  const Case cases[] = {
    { 'O', Bytes().f64(500).text(std::string(65000, 'x')).data(), Bytes().u8(0).text("NOT_FOUND").data() },
    { 'O', { 1, 2 }, { 0 } },
    { 'V', { 2 }, { 0 } },
    { 'S', { 1 }, { 0 } },
    { 'P', { 1 }, { 0 } },
    { 'I', {}, Bytes().u8(0).text("NOT_FOUND").data() },
    { 'U', Bytes().u8(77).u32(1).data(), {} },
    { '!', std::vector<uint8_t>(1000, 0xFF), {} },
  };
  for (const Case& c : cases)
  {
    client.send(c.type, c.payload);
    if (!c.reply.empty())
    {
      // A correct answer here also shows that the robot is still in step with the packets after
      // the malformed ones before it.
      const auto reply = client.receiveType(c.type);
      ASSERT_TRUE(reply) << c.type;
      EXPECT_EQ(c.reply, reply->payload) << c.type;
    }
  }
  ASSERT_TRUE(client.stream({ "timestamp", "target_q" }));
  ASSERT_TRUE(client.nextSample());

  // Dashboard: an overlong line gets one error and the connection goes on; binary junk is an unknown command.
  dashboard_.sendRaw(std::string(10000, 'a') + "\n");
  EXPECT_EQ("error: line longer than 4096 bytes", dashboard_.readLine());
  EXPECT_EQ(0u, dash(std::string("\x01\xff\x80 play", 7)).rfind("unknown command", 0));
  EXPECT_EQ("unknown command: ", dash(""));
  EXPECT_EQ("error: usage: speed_scaling X (0 to 1)", dash("speed_scaling 0.5 0.5"));

  // Script port: an oversized script is refused, binary junk is recorded without effect.
  sendScript(std::string(2 << 20, '#'));
  // The explicit length keeps the zero byte at the start, which would otherwise end the literal.
  sendScript(std::string("\x00\xff(\"\n)", 6));
  // Command channel: malformed and partial frames change nothing.
  CommandPeer peer;
  ASSERT_FALSE(startProgram(peer).empty());
  // The faults are an unknown mode, a watchdog of 0, a target of 100 rad and, last, 13 bytes that
  // do not make up a frame. An accepted one of the first three would show up as zeros in target_q.
  peer.sendFrame(1000, { 0, 0, 0, 0, 0, 0 }, 7);
  peer.sendFrame(0, { 0, 0, 0, 0, 0, 0 }, 1);
  peer.sendFrame(1000, { 0, 0, 0, 0, 0, 100 }, 1);
  peer.sendRaw(std::string(13, '\x7f'));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto s = client.nextSample();
  ASSERT_TRUE(s);
  // The target is still the start position, so none of the frames has taken effect.
  EXPECT_EQ((std::vector<double>{ 0, -1.5708, 1.5708, -1.5708, -1.5708, 0 }), s->at("target_q"));
  EXPECT_EQ("ok true", dash("program_running"));
  const std::string scripts = dash("scripts");
  EXPECT_EQ(std::string::npos, scripts.find("####")) << "the oversized script is not recorded";
  EXPECT_NE(std::string::npos, scripts.find("\\u0000\\u00ff(\\\"\\n)"));

  // More connections than the robot serves: the extra ones are closed, the rest goes on.
  std::vector<std::unique_ptr<LineClient>> crowd;
  // Twenty more connections exceed the 16 that the dashboard port serves. Their results are not
  // checked, as some are expected to be closed; what counts is that the first dashboard connection
  // still answers.
  for (int i = 0; i < 20; ++i)
  {
    crowd.push_back(std::make_unique<LineClient>());
    crowd.back()->connect(address_, 41012, 1000);
  }
  EXPECT_EQ("ok 2", dash("runtime_state"));
}

TEST_F(Conformance, DashboardAnswersEveryLineAndRecordsScripts)
{
  start("127.0.6.27");
  sendScript("textmsg(\"first\")\n");
  ASSERT_TRUE(dashboardState(1));
  sendScript("set_tool_voltage(12)\n");
  const double deadline = nowMs() + 2000;
  std::string scripts;
  // The script port gives no answer, so the list is asked for until the second script is in it.
  // The comparison then holds both the content and the order of arrival.
  while (nowMs() < deadline && (scripts = dash("scripts")).find("set_tool") == std::string::npos)
  {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ("ok [\"textmsg(\\\"first\\\")\\n\",\"set_tool_voltage(12)\\n\"]", scripts);
  // The lines are sent in order, and joints reads back what set_joints has stored. 9 rad lies
  // beyond the limit of one full turn. Commands are case-sensitive, while blanks around a line are
  // ignored.
  const std::pair<const char*, const char*> cases[] = {
    { "speed_slider 0.25", "ok speed_slider 0.25" },
    { "speed_slider -0.1", "error: speed_slider must lie within 0 and 1" },
    { "speed_scaling 1", "ok speed_scaling 1" },
    { "set_joints 0.1,0.2,0.3,0.4,0.5,0.6", "ok joints 0.1,0.2,0.3,0.4,0.5,0.6" },
    { "joints", "ok 0.1,0.2,0.3,0.4,0.5,0.6" },
    { "set_joints 0,0,0,0,0", "error: usage: set_joints q1,q2,q3,q4,q5,q6" },
    { "set_joints 0,0,0,0,0,9", "error: joint positions must lie within +-6.283185307179586 rad" },
    { "block_joint 6", "error: joint must be 0 to 5" },
    { "stall_rtde 60001", "error: usage: stall_rtde MS (1 to 60000)" },
    { "program_running", "ok false" },
    { "PLAY", "unknown command: PLAY" },
    { "  runtime_state  ", "ok 1" },
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(c.second, dash(c.first));
  }
  CommandPeer peer;
  ASSERT_FALSE(startProgram(peer).empty());
  ASSERT_TRUE(dashboardState(2));
  EXPECT_EQ("error: the arm moves by hand only while stopped, not while playing", dash("set_joints 0,0,0,0,0,0"));
  EXPECT_EQ(0u, dash("timing").rfind("ok rate=500 samples=", 0));
  // The answer must arrive before the robot closes the connection.
  EXPECT_EQ("ok bye", dash("quit"));
  EXPECT_TRUE(closedByPeer(dashboard_.fd(), 2000));
}

TEST_F(Conformance, SameCommandsGiveTheSameSamples)
{
  /// Runs one motion and returns its samples from the first that moves to the last before rest.
  auto motion = [this](const std::vector<std::string>& args) {
    start("127.0.6.28", args);
    RTDEClient client;
    connectRTDE(client);
    // The timestamp is left out: the two programs start at different simulated times, and just the
    // motion has to be the same.
    client.stream({ "actual_q", "actual_qd", "actual_TCP_pose" });
    CommandPeer peer;
    startProgram(peer);
    peer.sendFrame(1000, { 0.2, -1.4, 1.7, -1.5, -1.6, 0.1 }, 1);
    std::vector<Values> samples;
    // The predicate collects as it goes. It ends the wait at the first sample at rest after a
    // moving one, and that sample is not kept.
    waitFor(client, [&](const Values& v) {
      if (v.at("actual_qd") != std::vector<double>(6, 0.0))
      {
        samples.push_back(v);
      }
      return !samples.empty() && v.at("actual_qd") == std::vector<double>(6, 0.0);
    });
    // The next run uses the same address, so this simulator has to be gone before it starts.
    EXPECT_EQ(0, sim_->stop());
    sim_.reset();
    return samples;
  };
  const auto first = motion({});
  // Joint 0 has the longest way; joint 1 comes next with 0.1708 rad. At 2 / 500 = 0.004 rad per
  // sample, 0.2 rad takes 50 samples.
  ASSERT_EQ(50u, first.size()) << "joint 0 moves 0.2 rad at 2 rad/s: 0.1 s at 500 Hz";
  EXPECT_EQ(first, motion({}));

  /// The force readings by timestamp (the noise follows simulated time).
  auto forces = [this](const std::vector<std::string>& args) {
    start("127.0.6.29", args);
    RTDEClient client;
    connectRTDE(client);
    client.stream({ "timestamp", "actual_TCP_force" });
    std::map<double, std::vector<double>> result;
    for (int i = 0; i < 200; ++i)
    {
      const auto v = client.nextSample().value();
      // A double serves as the key because both runs reach their timestamps by the same steps, so
      // equal times are equal to the last bit.
      result[v.at("timestamp")[0]] = v.at("actual_TCP_force");
    }
    EXPECT_EQ(0, sim_->stop());
    sim_.reset();
    return result;
  };
  // Returns how many timestamps occur in both runs and how many of those have the same reading.
  // The same seed must make the two numbers equal, another seed must make the second 0. The first
  // has to be above 0, as otherwise the comparison would say nothing.
  auto compare = [](const std::map<double, std::vector<double>>& a, const std::map<double, std::vector<double>>& b) {
    size_t common = 0, equal = 0;
    for (const auto& entry : a)
    {
      const auto it = b.find(entry.first);
      common += it != b.end() ? 1 : 0;
      equal += it != b.end() && it->second == entry.second ? 1 : 0;
    }
    return std::make_pair(common, equal);
  };
  const auto seeded = forces({ "--seed", "42", "--payload", "1" });
  const auto same_seed = compare(seeded, forces({ "--seed", "42", "--payload", "1" }));
  // Both runs stream from about the same time after start; they overlap in some timestamps.
  ASSERT_GT(same_seed.first, 0u);
  EXPECT_EQ(same_seed.first, same_seed.second);
  const auto other_seed = compare(seeded, forces({ "--seed", "43", "--payload", "1" }));
  ASSERT_GT(other_seed.first, 0u);
  EXPECT_EQ(0u, other_seed.second);
  // The bare weight of 1 kg would mean that no noise had been added, and equal readings would
  // prove nothing about the seed.
  EXPECT_NE(seeded.begin()->second, (std::vector<double>{ 0, 0, -9.80665, 0, 0, 0 }));
}

TEST_F(Conformance, CommandLineErrorsExitWithUsage)
{
  const std::vector<std::vector<std::string>> cases = {
    { "--rtde-port", "0" }, { "--force-rate", "fast" }, { "--version", "5" }, { "--bogus" }, { "--seed" },
  };
  for (const auto& args : cases)
  {
    std::string output;
    // Exit status 2 stands for a faulty command line, 1 for a failed start such as a port that is
    // taken, and 0 for help.
    EXPECT_EQ(2, SimulatedRobot::run(args, output)) << args[0];
    EXPECT_NE(std::string::npos, output.find("usage: kestrel_robot_sim")) << output;
  }
  std::string output;
  EXPECT_EQ(0, SimulatedRobot::run({ "--help" }, output));
  EXPECT_NE(std::string::npos, output.find("--force-rate HZ"));

  // A port that is taken is an error naming it.
  start("127.0.6.30");
  EXPECT_EQ(1, SimulatedRobot::run({ "--address", "127.0.6.30" }, output));
  EXPECT_NE(std::string::npos, output.find("cannot listen on 127.0.6.30:41010")) << output;
}

TEST_F(Conformance, LatencyLogHoldsTheSamplesSentAndTheFramesReceivedInOrder)
{
  std::string output;
  // A log that cannot be written is an error at the start, not after a long run.
  EXPECT_EQ(1, SimulatedRobot::run({ "--address", "127.0.6.32", "--latency-log", "/nonexistent/latency.txt" }, output));
  EXPECT_NE(std::string::npos, output.find("/nonexistent/latency.txt")) << output;

  const std::string path = ::testing::TempDir() + "kestrel_robot_sim_latency_log.txt";
  start("127.0.6.32", { "--latency-log", path });
  RTDEClient client;
  ASSERT_TRUE(connectRTDE(client));
  ASSERT_TRUE(client.stream({ "timestamp" }));
  CommandPeer peer;
  ASSERT_FALSE(startProgram(peer).empty());
  // Answered as a driver does: a frame right after each sample.
  constexpr size_t kFrames = 50;
  size_t samples_read = 0;
  // Taken before the first sample is read, so no frame of this test can have been received
  // earlier.
  const double first_frame_ms = nowMs();
  for (size_t i = 0; i < kFrames; ++i)
  {
    ASSERT_TRUE(client.nextSample());
    ++samples_read;
    ASSERT_TRUE(peer.sendFrame(1000, {}, 0));
  }
  const double last_frame_ms = nowMs();
  ASSERT_TRUE(dashboardState(2));
  // The log is read after the simulator has ended, when nothing more is written to it.
  ASSERT_EQ(0, sim_->stop(SIGINT)) << "see " << sim_->logPath();
  sim_.reset();

  std::ifstream log(path);
  std::string kind;
  long long ns = 0;
  long long previous = 0;
  size_t samples = 0;
  std::vector<double> frame_ms;
  // The heading has to be taken off first, since the loop below reads pairs of a word and a
  // number.
  ASSERT_TRUE(std::getline(log, kind));
  EXPECT_EQ('#', kind[0]);
  while (log >> kind >> ns)
  {
    ASSERT_TRUE(kind == "sample" || kind == "frame") << kind;
    EXPECT_LE(previous, ns) << "in order of time";
    previous = ns;
    if (kind == "sample")
    {
      ++samples;
    }
    else
    {
      EXPECT_GT(samples, 0u) << "a frame before any sample";
      frame_ms.push_back(ns / 1e6);
    }
  }
  // The loop also ends on a malformed number; having reached the end of the file shows that all
  // lines were read as pairs.
  EXPECT_TRUE(log.eof());
  // The stream goes on after the last sample read here, so the log may hold more samples. Frames
  // are counted exactly, as the test sends each one itself.
  EXPECT_GE(samples, samples_read);
  ASSERT_EQ(kFrames, frame_ms.size());
  // The times are of the monotonic clock that every process shares.
  EXPECT_GE(frame_ms.front(), first_frame_ms);
  // A frame is logged when it is received, which may be after the last one was sent, hence the
  // extra second.
  EXPECT_LE(frame_ms.back(), last_frame_ms + 1000);
}

TEST_F(Conformance, SignalsEndTheSimulatorCleanly)
{
  for (const int signal : { SIGINT, SIGTERM })
  {
    start("127.0.6.31");
    // A program is running when the signal arrives, so the simulator has to end with a command
    // connection open as well.
    CommandPeer peer;
    ASSERT_FALSE(startProgram(peer).empty());
    EXPECT_EQ(0, sim_->stop(signal)) << signal;
    std::ifstream log(sim_->logPath());
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(std::string::npos, text.str().find(signal == SIGINT ? "SIGINT received" : "SIGTERM received"));
    sim_.reset();
  }
}

TEST_F(Conformance, PowerBrakesAndProtectiveStopThroughTheDashboard)
{
  start("127.0.22.1", { "--start-mode", "power_off" });
  RTDEClient client;
  ASSERT_TRUE(connectRTDE(client));
  ASSERT_TRUE(client.stream({ "runtime_state", "robot_mode", "safety_mode", "actual_q", "actual_qd" }));
  // The order matters, as the robot goes from POWER_OFF to IDLE on the way. Loading trims the name
  // and makes one blank of several, so the program is called "cell 3.urp" afterwards. Powering on
  // a second time is no error.
  const std::pair<const char*, const char*> before_program[] = {
    { "robotmode", "ok 3 POWER_OFF" },
    { "safetymode", "ok 1 NORMAL" },
    { "get loaded program", "error: no program loaded" },
    { "programState", "ok STOPPED" },
    { "brake release", "error: cannot release the brakes while powered off" },
    { "protective_stop", "error: no protective stop while powered off" },
    { "power", "error: usage: power on|off" },
    { "power up", "error: usage: power on|off" },
    { "unlock protective", "error: usage: unlock protective stop" },
    { "get program", "error: usage: get loaded program" },
    { "load", "error: usage: load PROGRAM" },
    { "load  cell  3.urp ", "ok loading program: cell 3.urp" },
    { "get loaded program", "ok cell 3.urp" },
    { "power on", "ok powering on" },
    { "robotmode", "ok 5 IDLE" },
    { "power on", "ok already powered on" },
  };
  for (const auto& c : before_program)
  {
    EXPECT_EQ(c.second, dash(c.first)) << c.first;
  }
  CommandPeer peer;
  // startProgram() would not do here, because it waits for the robot to connect, and the robot
  // does not do so while the brakes are engaged.
  sendScript("follow_command_channel(\"127.0.0.1\", " + std::to_string(peer.port()) + ", 60000)\n");
  const double deadline = nowMs() + 3000;
  // The script replaces the loaded "cell 3.urp", and the state shows its name once it has been
  // taken up.
  while (nowMs() < deadline && dash("programState") != "ok STOPPED control_program")
  {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ("ok STOPPED control_program", dash("programState")) << "brakes engaged: the program waits";
  EXPECT_EQ("error: cannot play while the brakes are engaged", dash("play"));
  EXPECT_EQ("ok brakes released", dash("brake release"));
  EXPECT_EQ("ok 7 RUNNING", dash("robotmode"));
  // Releasing the brakes does not start the waiting program; play has to be given again.
  EXPECT_EQ("ok starting program", dash("play"));
  ASSERT_FALSE(peer.accept().empty());
  ASSERT_TRUE(dashboardState(2));
  EXPECT_EQ("ok PLAYING control_program", dash("programState"));
  EXPECT_EQ("error: cannot load a program while playing", dash("load other.urp"));

  EXPECT_EQ("ok protective stop", dash("protective_stop"));
  EXPECT_EQ("ok 3 PROTECTIVE_STOP", dash("safetymode"));
  EXPECT_TRUE(peer.closedByRobot()) << "the program ends";
  // The three values have to occur in one sample: the program has stopped, the protective stop is
  // in force, and the robot mode is still 7, so the arm stays powered.
  const auto stopped = waitFor(client, [](const Values& v) {
    return v.at("runtime_state")[0] == 1 && v.at("safety_mode")[0] == 3 && v.at("robot_mode")[0] == 7;
  });
  ASSERT_TRUE(stopped);
  EXPECT_EQ(std::vector<double>(6, 0.0), stopped->at("actual_qd"));
  EXPECT_EQ("error: cannot play in a protective stop", dash("play"));
  EXPECT_EQ("error: already in a protective stop", dash("protective_stop"));
  EXPECT_EQ("ok protective stop unlocked", dash("unlock protective stop"));
  EXPECT_EQ("error: no protective stop to unlock", dash("unlock protective stop"));
  EXPECT_EQ("ok starting program", dash("play"));
  EXPECT_FALSE(peer.accept().empty()) << "play after the unlock runs the program again";
  ASSERT_TRUE(dashboardState(2));
  EXPECT_EQ("ok powering off", dash("power off"));
  EXPECT_TRUE(peer.closedByRobot());
  // Mode 3 is the POWER_OFF that the test began with, reached here straight from a running
  // program.
  EXPECT_TRUE(waitFor(client, [](const Values& v) { return v.at("robot_mode")[0] == 3; }));
}
