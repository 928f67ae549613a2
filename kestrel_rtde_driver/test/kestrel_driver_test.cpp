/*
 * Runs the whole driver against a simulated robot on loopback addresses and checks what it sends,
 * reports and throws. RobotPeer plays the robot, and a test opens the command channel itself to
 * stand for the control program running there. Program states come through a callback and are
 * waited for under a mutex, whereas a lost RTDE connection is noticed only while samples are being
 * asked for, so tests that drop it keep calling getDataPackage. The tests cover start and its
 * refusals, reconnection, command frames, the reason a program stopped, calibration and script
 * delivery.
 */
#include "robot_peer.h"
#include "ros/log_capture.h"

#include <kestrel_rtde_driver/kestrel/kestrel_driver.h>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>

// Each test has its own robot address: 127.0.5.10 to 127.0.5.49; 127.0.5.250 is a stranger.
using namespace kestrel_driver;
using namespace kestrel_driver::test_peer;

namespace
{
const char* const kStranger = "127.0.5.250";

/// The program states that the driver reported, in order.
class ProgramStates
{
public:
  // The returned function keeps a pointer to this object, which therefore has to outlive the
  // driver. The tests declare the states before the driver, so the driver is destroyed first.
  std::function<void(bool)> callback()
  {
    return [this](const bool running) {
      std::lock_guard<std::mutex> lock(mutex_);
      states_.push_back(running);
      changed_.notify_all();
    };
  }
  /// Waits until count reports came; all of them so far.
  std::vector<bool> wait(const size_t count, const std::chrono::milliseconds timeout = 2s)
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate also counts reports that came before the wait began. On a timeout the shorter
    // list is returned, so a test can show that nothing more comes by asking for one report too
    // many, as wait(2, 100ms) does when one is expected.
    changed_.wait_for(lock, timeout, [&] { return states_.size() >= count; });
    return states_;
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<bool> states_;
};

/// What a driver start threw: its kind and text.
struct Refusal
{
  enum Kind
  {
    NONE,
    KESTREL,
    VERSION_MISMATCH,
    TOOL_COMM_NOT_AVAILABLE
  } kind = NONE;
  std::string text;
  // Both versions stay 0 for a plain KestrelException, which matches the defaults in the table of
  // refusals.
  uint32_t required = 0;
  uint32_t actual = 0;
};

// Turns the outcome of a start into a value that can be compared. The first matching handler wins,
// so the more specific kinds are caught before KestrelException; the other way round they would
// lose their kind and versions. With no exception the kind stays NONE, and an exception of another
// type passes through to the test.
Refusal refusalOf(const std::function<void()>& start)
{
  Refusal refusal;
  try
  {
    start();
  }
  catch (const ToolCommNotAvailable& e)
  {
    refusal = { Refusal::TOOL_COMM_NOT_AVAILABLE, e.what(), e.versionRequired(), e.versionActual() };
  }
  catch (const VersionMismatch& e)
  {
    refusal = { Refusal::VERSION_MISMATCH, e.what(), e.versionRequired(), e.versionActual() };
  }
  catch (const KestrelException& e)
  {
    refusal = { Refusal::KESTREL, e.what() };
  }
  return refusal;
}

/// Asks for samples, as the node's loop does (that is how a loss is noticed), until count streams have started.
bool readUntilStreams(KestrelDriver& driver, RobotPeer& robot, const size_t count)
{
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  // The count is the total since the peer was created, so a test passes 2 after its first loss and
  // 3 after its second. Waiting 0 ms only asks for the state; the time is spent in getDataPackage,
  // and the deadline is looked at between those calls.
  while (!robot.waitForStreams(count, 0ms))
  {
    if (std::chrono::steady_clock::now() > deadline)
    {
      return false;
    }
    driver.getDataPackage();
  }
  return true;
}

bool contains(const std::string& text, const std::string& part)
{
  return text.find(part) != std::string::npos;
}
}  // namespace

TEST(KestrelDriver, startsWithStreamRecipesAndControlProgramInPlace)
{
  RobotPeer robot("127.0.5.10");
  auto tool = std::make_unique<ToolCommSetup>();
  tool->setToolVoltage(ToolVoltage::_12V);
  const auto driver = startDriver("127.0.5.10", {}, std::move(tool));

  EXPECT_TRUE(robot.waitForStreams(1));
  EXPECT_EQ(robot.frequency(), 500.0);
  EXPECT_EQ(driver->getControlFrequency(), 500u);
  EXPECT_EQ(robot.outputRecipe().size(), 25u);
  EXPECT_EQ(robot.inputRecipe().size(), 12u);
  const std::vector<std::string> scripts = robot.waitForScripts(1);
  ASSERT_EQ(scripts.size(), 1u);
  // Only the voltage was set by the test, so the other numbers are the defaults of ToolCommSetup.
  // Matching both lines as one string also fixes their order.
  EXPECT_TRUE(contains(scripts[0], "set_tool_communication(True, 115200, 1, 1, 1.5, 3.5)\nset_tool_voltage(12)\n"))
      << scripts[0];
  // The program on the robot opens this connection, so it is given the address of the driver's
  // side and not 127.0.5.10.
  EXPECT_TRUE(contains(scripts[0], "follow_command_channel(\"127.0.0.1\", ")) << scripts[0];
  EXPECT_TRUE(contains(scripts[0], ", 10000)")) << scripts[0];
  // A double brace left in the program would be a placeholder that was never filled in.
  EXPECT_FALSE(contains(scripts[0], "{{")) << scripts[0];
}

TEST(KestrelDriver, saysWhatTheRobotRefused)
{
  // Each case runs against a peer with at most one deviation. The text only has to contain the
  // parts, so wording around them may change, while the kind and both versions must match exactly.
  struct Case
  {
    const char* address;
    PeerBehaviour behaviour;
    bool tool_comm;
    Refusal::Kind kind;
    std::vector<std::string> parts;
    uint32_t required = 0;
    uint32_t actual = 0;
  };
  PeerBehaviour version_1;
  version_1.protocol_versions = { 1 };
  PeerBehaviour no_version;
  // With no version accepted at all there is none to report, so the expected actual version is 0,
  // not 1.
  no_version.protocol_versions = {};
  PeerBehaviour missing_output;
  missing_output.answers = { { "tool_temperature", "NOT_FOUND" } };
  PeerBehaviour input_in_use;
  // Two fields are refused at once because the message has to name them all, not just the first.
  input_in_use.answers = { { "speed_slider_mask", "IN_USE" }, { "tool_digital_output", "IN_USE" } };
  PeerBehaviour unknown_type;
  unknown_type.answers = { { "actual_q", "MATRIX" } };
  PeerBehaviour id_zero;
  id_zero.output_recipe_id = 0;
  PeerBehaviour no_start;
  no_start.accept_start = false;
  PeerBehaviour old_controller;
  // Used by two cases that differ in the tool communication flag: version 4 is refused when it is
  // asked for, and the driver starts normally when it is not.
  old_controller.controller_major = 4;
  PeerBehaviour no_checksum;
  no_checksum.calibration_checksum = "";
  PeerBehaviour unprintable_checksum;
  // The newline is the only unprintable character here; one is enough to make the whole answer
  // malformed, just as an empty checksum does.
  unprintable_checksum.calibration_checksum = "01234567\n";

  const std::vector<Case> cases{
    { "127.0.5.11", version_1, false, Refusal::VERSION_MISMATCH,
      { "127.0.5.11:41010", "refused RTDE protocol version 2", "speaks version 1" }, 2, 1 },
    { "127.0.5.12", no_version, false, Refusal::VERSION_MISMATCH,
      { "127.0.5.12:41010", "refused RTDE protocol version 2", "neither that nor version 1" }, 2, 0 },
    { "127.0.5.13", missing_output, false, Refusal::KESTREL,
      { "127.0.5.13:41010", "refused the output recipe: field 'tool_temperature' is NOT_FOUND" } },
    { "127.0.5.14", input_in_use, false, Refusal::KESTREL,
      { "refused the input recipe: field 'speed_slider_mask' is IN_USE, field 'tool_digital_output' is IN_USE" } },
    { "127.0.5.15", unknown_type, false, Refusal::KESTREL, { "field 'actual_q' has the unknown type 'MATRIX'" } },
    { "127.0.5.16", no_start, false, Refusal::KESTREL, { "127.0.5.16:41010 refused to start the output stream" } },
    { "127.0.5.27", id_zero, false, Refusal::KESTREL, { "127.0.5.27:41010 refused the output recipe (recipe id 0)" } },
    { "127.0.5.38", no_checksum, false, Refusal::KESTREL,
      { "127.0.5.38:41010 sent a malformed answer to the calibration request" } },
    { "127.0.5.39", unprintable_checksum, false, Refusal::KESTREL,
      { "127.0.5.39:41010 sent a malformed answer to the calibration request" } },
    { "127.0.5.17", old_controller, true, Refusal::TOOL_COMM_NOT_AVAILABLE,
      { "Tool communication needs a robot controller of major version 5", "127.0.5.17 runs 4" }, 5, 4 },
    { "127.0.5.18", old_controller, false, Refusal::NONE, {} },
  };
  for (const Case& c : cases)
  {
    RobotPeer robot(c.address, c.behaviour);
    // The returned driver is discarded, so one that does start is destroyed at once, while its
    // peer still exists.
    const Refusal refusal = refusalOf(
        [&] { startDriver(c.address, {}, c.tool_comm ? std::make_unique<ToolCommSetup>() : nullptr); });
    EXPECT_EQ(refusal.kind, c.kind) << c.address << ": " << refusal.text;
    for (const std::string& part : c.parts)
    {
      EXPECT_TRUE(contains(refusal.text, part)) << c.address << ": " << refusal.text;
    }
    EXPECT_EQ(refusal.required, c.required) << c.address;
    EXPECT_EQ(refusal.actual, c.actual) << c.address;
  }
}

TEST(KestrelDriver, namesTheAddressWhenNoRobotIsThere)
{
  // Nothing listens on the first address, so loopback refuses the connection at once. The
  // top-level name in the second is reserved and never resolves, which tests the lookup without
  // depending on a real host.
  const std::vector<std::pair<std::string, std::string>> cases{
    { "127.0.5.19", "Could not connect to 127.0.5.19:41010: Connection refused" },
    { "robot.invalid", "Could not resolve the address robot.invalid" },
  };
  for (const auto& c : cases)
  {
    const Refusal refusal = refusalOf([&] { startDriver(c.first); });
    EXPECT_EQ(refusal.kind, Refusal::KESTREL);
    EXPECT_TRUE(contains(refusal.text, c.second)) << refusal.text;
  }
}

TEST(KestrelDriver, givesUpOnARobotThatDoesNotAnswer)
{
  PeerBehaviour silent;
  silent.silent = true;
  RobotPeer robot("127.0.5.20", silent);
  const auto started = std::chrono::steady_clock::now();
  const Refusal refusal = refusalOf([] { startDriver("127.0.5.20"); });
  // One unanswered request takes 2000 ms. The bound leaves room for a slow machine, but three such
  // waits in a row would exceed it.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_EQ(refusal.kind, Refusal::KESTREL);
  EXPECT_TRUE(contains(refusal.text, "127.0.5.20:41010 did not answer the protocol version request within 2000 ms"))
      << refusal.text;
}

TEST(KestrelDriver, namesAMissingOrEmptyFileBeforeConnecting)
{
  const std::string script = resource("ros_control.script");
  const std::string outputs = resource("rtde_output_recipe.txt");
  const std::string inputs = resource("rtde_input_recipe.txt");
  const std::string empty = "/tmp/kestrel_driver_test_empty_" + std::to_string(getpid());
  // Opening the temporary stream creates the file and its destructor closes it again, which leaves
  // a file of length zero. The process id in the name keeps parallel runs apart.
  std::ofstream{ empty };
  // Reading a FIFO would wait for a writer for ever.
  const std::string fifo = "/tmp/kestrel_driver_test_fifo_" + std::to_string(getpid());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case
  {
    std::string script;
    std::string outputs;
    std::string inputs;
    std::string text;
  };
  // Each case spoils one path and keeps the files checked before it valid, so the complaint must
  // be about the spoilt one.
  const std::vector<Case> cases{
    { "/nonexistent/ros_control.script", outputs, inputs, "Script file '/nonexistent/ros_control.script' cannot be read" },
    { empty, outputs, inputs, "Script file '" + empty + "' is empty" },
    { "/dev/null", outputs, inputs, "Script file '/dev/null' is not a regular file" },
    { script, "/nonexistent/out.txt", inputs, "Recipe file '/nonexistent/out.txt' cannot be read" },
    { script, fifo, inputs, "Recipe file '" + fifo + "' is not a regular file" },
    { script, outputs, empty, "Recipe file '" + empty + "' holds no field name" },
    { script, outputs, "/tmp", "Recipe file '/tmp' is not a regular file" },
  };
  for (const Case& c : cases)
  {
    // No robot at this address: the file has to be the first complaint.
    const Refusal refusal =
        refusalOf([&] { KestrelDriver("127.0.5.21", c.script, c.outputs, c.inputs, {}, nullptr, ""); });
    EXPECT_EQ(refusal.kind, Refusal::KESTREL);
    EXPECT_TRUE(contains(refusal.text, c.text)) << refusal.text;
  }
  std::remove(empty.c_str());
  std::remove(fifo.c_str());
}

TEST(KestrelDriver, sendsTheProgramAgainOnlyWhenItWentDownWithTheConnection)
{
  RobotPeer robot("127.0.5.28");
  ProgramStates states;
  const auto driver = startDriver("127.0.5.28", states.callback());
  ASSERT_EQ(robot.waitForScripts(1).size(), 1u);
  {
    // The robot reboots under a running program: both connections go at once.
    const comm::TcpSocket program = robot.connectCommandChannel("127.0.5.28");
    EXPECT_EQ(states.wait(1), (std::vector<bool>{ true }));
    // The program's socket lives until the end of the block, so the program still counts as
    // running when the RTDE connection goes. That is what makes the driver send it again.
    robot.dropConnection();
    ASSERT_TRUE(readUntilStreams(*driver, robot, 2));
    const std::vector<std::string> scripts = robot.waitForScripts(2);
    ASSERT_EQ(scripts.size(), 2u);
    // The program is sent again unchanged, with the settings that were filled in at the start.
    EXPECT_EQ(scripts[1], scripts[0]);
  }
  EXPECT_EQ(states.wait(2), (std::vector<bool>{ true, false }));

  // Stopped by the user well before the connection went: it stays stopped.
  std::this_thread::sleep_for(1500ms);
  // The pause puts the end of the program clearly before this loss. Without it, the two events
  // could pass for one reboot and the program would be sent again.
  robot.dropConnection();
  ASSERT_TRUE(readUntilStreams(*driver, robot, 3));
  // The wait for a third script is meant to run out: two scripts after a full second show that
  // none was sent for this reconnection.
  EXPECT_EQ(robot.waitForScripts(3, 1s).size(), 2u);
}

TEST(KestrelDriver, sendsNoProgramAgainAfterControlWasHandedBack)
{
  RobotPeer robot("127.0.5.37");
  ProgramStates states;
  const auto driver = startDriver("127.0.5.37", states.callback());
  ASSERT_EQ(robot.waitForScripts(1).size(), 1u);
  {
    // Handed back, the program still runs until its watchdog ends it; the robot reboots within that time.
    const comm::TcpSocket program = robot.connectCommandChannel("127.0.5.37");
    EXPECT_EQ(states.wait(1), (std::vector<bool>{ true }));
    // From here the program is no longer the driver's to restore, although its socket is still
    // open. The same loss without this call leads to a second script, as the test before this one
    // shows.
    driver->handBackControl();
    robot.dropConnection();
    ASSERT_TRUE(readUntilStreams(*driver, robot, 2));
    EXPECT_EQ(robot.waitForScripts(2, 1s).size(), 1u);
  }
  EXPECT_EQ(states.wait(2), (std::vector<bool>{ true, false }));

  // A program that connects again is the node's again: it goes down with the next loss and is sent again.
  const comm::TcpSocket again = robot.connectCommandChannel("127.0.5.37");
  EXPECT_EQ(states.wait(3), (std::vector<bool>{ true, false, true }));
  // The socket is still open, so this loss again hits a running program; the new connection has
  // undone the effect of handBackControl.
  robot.dropConnection();
  ASSERT_TRUE(readUntilStreams(*driver, robot, 3));
  EXPECT_EQ(robot.waitForScripts(2).size(), 2u);
}

TEST(CommandChannel, reportsTheProgramWhileTheRobotIsConnected)
{
  RobotPeer robot("127.0.5.22");
  ProgramStates states;
  const auto driver = startDriver("127.0.5.22", states.callback());
  // No program has connected yet, so there is nobody to write to; the call reports this with false
  // and does not throw.
  EXPECT_FALSE(driver->writeKeepalive());
  {
    const comm::TcpSocket program = robot.connectCommandChannel("127.0.5.22");
    EXPECT_EQ(states.wait(1), (std::vector<bool>{ true }));
  }
  // Leaving the block destroyed the socket, and the driver has to notice that close without any
  // write to the channel.
  EXPECT_EQ(states.wait(2), (std::vector<bool>{ true, false }));
  EXPECT_FALSE(driver->writeKeepalive());

  const comm::TcpSocket again = robot.connectCommandChannel("127.0.5.22");
  EXPECT_EQ(states.wait(3), (std::vector<bool>{ true, false, true }));
  // The report has to be awaited first, because a write made before the driver has taken the
  // connection returns false, as the first one did.
  EXPECT_TRUE(driver->writeKeepalive());
}

TEST(CommandChannel, refusesStrangersAndASecondConnection)
{
  RobotPeer robot("127.0.5.23");
  ProgramStates states;
  const auto driver = startDriver("127.0.5.23", states.callback());
  std::array<int32_t, 8> frame;

  // The stranger comes while the channel is free, so its refusal can only be due to its address.
  const comm::TcpSocket stranger = robot.connectCommandChannel(kStranger);
  EXPECT_TRUE(stranger.awaitClose(2s));
  // A refused connection must not be reported as a running program, not even briefly, so the list
  // stays empty.
  EXPECT_TRUE(states.wait(1, 100ms).empty());
  EXPECT_FALSE(driver->writeKeepalive());

  const comm::TcpSocket program = robot.connectCommandChannel("127.0.5.23");
  EXPECT_EQ(states.wait(1), (std::vector<bool>{ true }));
  // This one comes from the robot's own address, so it is refused because the channel is already
  // in use.
  const comm::TcpSocket second = robot.connectCommandChannel("127.0.5.23");
  EXPECT_TRUE(second.awaitClose(2s));

  // The frame must arrive on the first socket, which shows that the refused connection neither
  // replaced the program nor ended it.
  EXPECT_TRUE(driver->writeKeepalive());
  EXPECT_TRUE(readFrame(program, frame));
  EXPECT_EQ(states.wait(2, 100ms), (std::vector<bool>{ true }));
}

TEST(CommandChannel, framesCarryWatchdogMicroRadiansAndMode)
{
  RobotPeer robot("127.0.5.24");
  const auto driver = startDriver("127.0.5.24");
  const comm::TcpSocket program = robot.connectCommandChannel("127.0.5.24");
  std::array<int32_t, 8> frame;
  const double nan = std::numeric_limits<double>::quiet_NaN();

  // This driver has no callback to wait for, so the write is repeated until the connection has
  // been taken, for about one second at most. The loop stops at the first success, which leaves
  // exactly one frame to read.
  for (int attempt = 0; attempt < 100 && !driver->writeKeepalive(); ++attempt)
  {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(readFrame(program, frame));
  EXPECT_EQ(frame, (std::array<int32_t, 8>{ 100, 0, 0, 0, 0, 0, 0, 0 }));

  EXPECT_TRUE(driver->writeJointCommand({ 0.1, -0.2, 4e-7, 6e-7, -3.14159265, 2147.483647 }));
  ASSERT_TRUE(readFrame(program, frame));
  // Radians are multiplied by a million and rounded to the nearest integer: 4e-7 is 0.4 and
  // becomes 0, 6e-7 is 0.6 and becomes 1, and -3.14159265 becomes -3141593. The sixth joint lands
  // exactly on the largest int32, 2147483647.
  EXPECT_EQ(frame, (std::array<int32_t, 8>{ 100, 100000, -200000, 0, 1, -3141593, 2147483647, 1 }));

  // Targets that no int32 of micro-radians can carry are refused and nothing goes out.
  for (const double bad : { nan, std::numeric_limits<double>::infinity(), 2147.4837, -2148.0 })
  {
    // One bad joint refuses the whole command. 2147.4837 would be 2147483700, just above the int32
    // range, and -2148.0 would be -2148000000, just below it.
    EXPECT_FALSE(driver->writeJointCommand({ 0, 0, bad, 0, 0, 0 })) << bad;
  }
  EXPECT_TRUE(driver->writeKeepalive());
  ASSERT_TRUE(readFrame(program, frame));
  // Frames arrive in order, so a refused command that had gone out after all would be read here
  // first, with mode 1 in place of the keepalive's 0.
  EXPECT_EQ(frame[7], 0);

  // Velocities go out in micro-radians per second with mode 2, only finite ones within the joint speed limit.
  EXPECT_TRUE(driver->writeJointVelocities({ 0.25, -2.0, 4e-7, 0, 2.0, -1e-6 }));
  ASSERT_TRUE(readFrame(program, frame));
  EXPECT_EQ(frame, (std::array<int32_t, 8>{ 100, 250000, -2000000, 0, 0, 2000000, -1, 2 }));
  // The limit itself is allowed, since -2.0 and 2.0 went out above. 2.0000001 would round to the
  // same 2000000, so it can only be refused if the limit is checked before the conversion.
  for (const double bad : { nan, std::numeric_limits<double>::infinity(), 2.0000001, -3.0 })
  {
    EXPECT_FALSE(driver->writeJointVelocities({ 0, 0, 0, bad, 0, 0 })) << bad;
  }
  EXPECT_TRUE(driver->writeKeepalive());
  ASSERT_TRUE(readFrame(program, frame));
  // As with the joint targets, mode 0 shows that none of the refused velocities was sent.
  EXPECT_EQ(frame[7], 0);
}

TEST(CommandChannel, theDriverEndsTheProgramAndReportsNothingAfterwards)
{
  RobotPeer robot("127.0.5.25");
  ProgramStates states;
  auto driver = startDriver("127.0.5.25", states.callback());
  const comm::TcpSocket program = robot.connectCommandChannel("127.0.5.25");
  EXPECT_EQ(states.wait(1).size(), 1u);
  // The program is still connected here, so the destructor has to say goodbye to it before closing
  // the channel.
  driver.reset();

  std::array<int32_t, 8> frame;
  ASSERT_TRUE(readFrame(program, frame));
  // Mode -1 tells the program to end. It must arrive before the close, because a close alone would
  // not show that the driver ended it on purpose.
  EXPECT_EQ(frame, (std::array<int32_t, 8>{ 100, 0, 0, 0, 0, 0, 0, -1 }));
  EXPECT_TRUE(program.awaitClose(2s));
  // The driver's own shutdown is not reported: the wait for a second state runs out and leaves
  // only the first.
  EXPECT_EQ(states.wait(2, 100ms), (std::vector<bool>{ true }));
}

TEST(CommandChannel, tellsAProgramEndOnTheRobotFromABrokenConnection)
{
  struct Case
  {
    const char* name;
    const char* address;
    bool reset;    // the robot side resets the connection instead of closing it
    bool sending;  // frames keep going out meanwhile, so that one fails on the closed connection
    ProgramStop stop;
  };
  const std::vector<Case> cases = {
    { "closed by the robot", "127.0.5.31", false, false, ProgramStop::ENDED_ON_ROBOT },
    { "reset", "127.0.5.32", true, false, ProgramStop::CONNECTION_LOST },
    { "closed by the robot while frames go out", "127.0.5.35", false, true, ProgramStop::ENDED_ON_ROBOT },
    { "reset while frames go out", "127.0.5.36", true, true, ProgramStop::CONNECTION_LOST },
  };
  for (const Case& c : cases)
  {
    RobotPeer robot(c.address);
    // Null until the driver exists, because the callback is handed over before startDriver returns
    // the pointer. The mutex guards it together with the list, since a report may come from
    // another thread.
    KestrelDriver* seen_by_callback = nullptr;
    std::vector<ProgramStop> stops;
    std::mutex mutex;
    std::condition_variable reported;
    // Records the reason for a stop and not just the flag. The driver therefore has to settle the
    // reason before it reports, and must not hold a lock during the report that getProgramStop
    // needs.
    auto driver = startDriver(c.address, [&](const bool running) {
      std::lock_guard<std::mutex> lock(mutex);
      // Asked within the report, as the node's control loop may do at any time after it.
      stops.push_back(running || seen_by_callback == nullptr ? ProgramStop::NONE : seen_by_callback->getProgramStop());
      reported.notify_all();
    });
    {
      std::lock_guard<std::mutex> lock(mutex);
      seen_by_callback = driver.get();
    }
    EXPECT_EQ(driver->getProgramStop(), ProgramStop::NONE) << c.name;
    std::atomic<bool> sent_after_end{ false };
    std::thread sender;
    {
      comm::TcpSocket program = robot.connectCommandChannel(c.address);
      // The program must have been reported as running before it is ended. Declared after the
      // socket, this lock is released first at the end of the block, so the callback is not held
      // up by it once the socket closes.
      std::unique_lock<std::mutex> lock(mutex);
      reported.wait_for(lock, 2s, [&] { return !stops.empty(); });
      if (c.reset)
      {
        // Lingering switched on with a time of zero makes the close at the end of the block send a
        // reset, not an orderly end of the stream.
        const linger abort{ 1, 0 };
        setsockopt(program.fd(), SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
      }
      else
      {
        // As the robot ends a program: the end of the stream first. A close alone, with frames unread, would be a
        // reset, and which of the two the driver sees would depend on whether a frame had come in by then.
        program.shutdownSending();
      }
      if (c.sending)
      {
        sender = std::thread([&] {
          // The loop ends with the first write that fails, so the join below also depends on the
          // driver noticing that the connection is gone.
          while (driver->writeKeepalive())
          {
          }
          sent_after_end = true;
        });
      }
    }
    // Only the cases that send have started a thread. It uses the driver and has to be joined
    // before the driver is destroyed at the end of the iteration.
    if (sender.joinable())
    {
      sender.join();
      EXPECT_TRUE(sent_after_end) << c.name;
    }
    std::unique_lock<std::mutex> lock(mutex);
    reported.wait_for(lock, 2s, [&] { return stops.size() >= 2; });
    // Exactly one stop is expected even when a failed write and the closed connection both reveal
    // it, and the reason must be right within the report itself.
    EXPECT_EQ(stops, (std::vector<ProgramStop>{ ProgramStop::NONE, c.stop })) << c.name;
    lock.unlock();
    // Asked once more after the report, as a later failed write must not have replaced the reason.
    EXPECT_EQ(driver->getProgramStop(), c.stop) << c.name;

    // A new connection is a running program again.
    const comm::TcpSocket again = robot.connectCommandChannel(c.address);
    lock.lock();
    reported.wait_for(lock, 2s, [&] { return stops.size() >= 3; });
    lock.unlock();
    EXPECT_EQ(driver->getProgramStop(), ProgramStop::NONE) << c.name;
  }
}

TEST(KestrelDriver, saysTheRobotIsUnreachableFromAFailedReconnectionUntilOneWorks)
{
  auto robot = std::make_unique<RobotPeer>("127.0.5.33");
  const auto driver = startDriver("127.0.5.33");
  // Both the loss and the return are noticed inside getDataPackage, so the flag can only change
  // while samples are asked for. The number of calls is limited, and the flag is read again at the
  // end, so giving up returns false.
  const auto becomes = [&](const bool unreachable) {
    for (int attempt = 0; attempt < 300 && driver->isRobotUnreachable() != unreachable; ++attempt)
    {
      driver->getDataPackage();
    }
    return driver->isRobotUnreachable() == unreachable;
  };
  EXPECT_FALSE(driver->isRobotUnreachable());
  // Destroying the peer also stops it listening, so the attempts to reconnect fail. Dropping the
  // connection alone would let the next attempt succeed.
  robot.reset();
  EXPECT_TRUE(becomes(true));
  robot = std::make_unique<RobotPeer>("127.0.5.33");
  EXPECT_TRUE(becomes(false));
}

TEST(KestrelDriver, checksTheRobotsCalibrationAtStartAndOnEveryReconnection)
{
  // Created before the driver so that the lines logged during its start are captured too.
  const LogCapture log;
  RobotPeer robot("127.0.5.40");
  const auto driver = startDriver("127.0.5.40", {}, nullptr, resource("rtde_input_recipe.txt"), "0123456789abcdef");
  EXPECT_EQ(driver->getCalibrationMatch(), CalibrationMatch::MATCHES);
  EXPECT_EQ(driver->getRobotCalibrationChecksum(), "0123456789abcdef");
  // The log holds other lines as well; filtering by text lets the test count just those about the
  // calibration.
  const auto calibrationLines = [&](const ros::console::Level level) {
    std::vector<std::string> found;
    for (const std::string& line : log.at(level))
    {
      if (contains(line, "calibration checksum"))
      {
        found.push_back(line);
      }
    }
    return found;
  };
  const std::vector<std::string> infos = calibrationLines(ros::console::levels::Info);
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_TRUE(contains(infos[0], "0123456789abcdef matches the description's")) << infos[0];
  EXPECT_TRUE(log.at(ros::console::levels::Error).empty());

  // Another arm at the same address: the reconnection finds it out.
  robot.setCalibrationChecksum("fedcba9876543210");
  // The new checksum was set before the drop, so the handshake of the reconnection already answers
  // with it.
  robot.dropConnection();
  ASSERT_TRUE(readUntilStreams(*driver, robot, 2));
  // A different calibration does not stop the reconnection: the second stream has started, and the
  // mismatch is told by the state and an error line.
  EXPECT_EQ(driver->getCalibrationMatch(), CalibrationMatch::DIFFERS);
  EXPECT_EQ(driver->getRobotCalibrationChecksum(), "fedcba9876543210");
  const std::vector<std::string> errors = calibrationLines(ros::console::levels::Error);
  ASSERT_EQ(errors.size(), 1u);
  // The message has to carry both checksums and the command that reads the right calibration, so
  // that a user can act on the line alone.
  for (const char* part : { "reports calibration checksum fedcba9876543210", "made for 0123456789abcdef",
                            "rosrun kestrel_rtde_driver read_calibration --robot_ip 127.0.5.40 --output ",
                            "kinematics_config:=" })
  {
    EXPECT_TRUE(contains(errors[0], part)) << errors[0];
  }
}

TEST(KestrelDriver, saysThatTheDescriptionMayNotMatchWhenNoChecksumIsGiven)
{
  const LogCapture log;
  RobotPeer robot("127.0.5.41");
  // No checksum is passed, so there is nothing to compare. The robot's own is still read, and is
  // named in the line checked below.
  const auto driver = startDriver("127.0.5.41");
  EXPECT_EQ(driver->getCalibrationMatch(), CalibrationMatch::NOT_GIVEN);
  std::vector<std::string> found;
  for (const std::string& line : log.at(ros::console::levels::Info))
  {
    if (contains(line, "calibration checksum"))
    {
      found.push_back(line);
    }
  }
  ASSERT_EQ(found.size(), 1u);
  EXPECT_TRUE(contains(found[0], "No calibration checksum given")) << found[0];
  EXPECT_TRUE(contains(found[0], "may not match the robot, whose calibration checksum is 0123456789abcdef")) << found[0];
  EXPECT_TRUE(contains(found[0], "read_calibration --robot_ip 127.0.5.41")) << found[0];
  // A missing checksum is information, not an error; only a real difference is logged at the error
  // level.
  EXPECT_TRUE(log.at(ros::console::levels::Error).empty());
}

TEST(ScriptChannel, deliversEachScriptWhole)
{
  auto robot = std::make_unique<RobotPeer>("127.0.5.26");
  const auto driver = startDriver("127.0.5.26");
  // Far longer than one network packet, so it has to arrive in pieces and still count as a single
  // script.
  const std::string long_script(200000, 'x');
  EXPECT_TRUE(driver->sendScript("textmsg(\"hello\")\n"));
  EXPECT_TRUE(driver->sendScript(long_script + "\n"));
  EXPECT_FALSE(driver->sendScript(""));
  // The first of the three is the control program sent at the start. The empty script was refused
  // and must not appear as a fourth.
  const std::vector<std::string> scripts = robot->waitForScripts(3);
  ASSERT_EQ(scripts.size(), 3u);
  EXPECT_EQ(scripts[1], "textmsg(\"hello\")\n");
  EXPECT_EQ(scripts[2], long_script + "\n");

  robot.reset();
  // With nobody listening, sending reports false and does not throw.
  EXPECT_FALSE(driver->sendScript("textmsg(\"nobody listens\")\n"));
}
