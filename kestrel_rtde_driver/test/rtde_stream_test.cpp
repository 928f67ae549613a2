/*
 * Exercises the driver's receiving side over loopback: a RobotPeer plays the robot, the test sends
 * it chosen bytes to pass on, and getDataPackage must hand out the right sample, or null when
 * there is none. Samples carry a sequence number that seqOf reads back, so a test can tell which
 * one it got. The peer has to exist before the driver starts, and its stream has to be up before
 * samples are sent. The later tests break the connection and use the peer's running count of
 * streams to see whether the driver connected again.
 */
#include "robot_peer.h"

#include <kestrel_rtde_driver/kestrel/kestrel_driver.h>

#include <gtest/gtest.h>

#include <time.h>

// Each test has its own robot address: 127.0.5.50 to 127.0.5.79.
using namespace kestrel_driver;
using namespace kestrel_driver::test_peer;
using rtde_interface::DataPackage;

namespace
{
using Clock = std::chrono::steady_clock;

/// The sequence number of a sample from RobotPeer::sample; -1 for none.
double seqOf(const DataPackage* package)
{
  double timestamp = -1.5;
  if (package)
  {
    package->getData("timestamp", timestamp);
  }
  // Sample n carries the timestamp n + 0.5, so 7.5 gives 7. Halves are exact in a double, which
  // allows comparison with EXPECT_EQ.
  return timestamp - 0.5;
}

/// Asks for samples until one comes or timeout passes.
const DataPackage* nextSample(KestrelDriver& driver, const std::chrono::milliseconds timeout = 3s)
{
  // The deadline is checked between calls only, so the wait can overrun by one getDataPackage
  // call. The sample stays the driver's and is valid until the next getDataPackage call, so
  // callers must read it before asking again.
  const auto deadline = Clock::now() + timeout;
  const DataPackage* package = nullptr;
  while (!package && Clock::now() < deadline)
  {
    package = driver.getDataPackage();
  }
  return package;
}

std::chrono::nanoseconds threadCpuTime()
{
  // This clock counts only the calling thread's processor time: time spent blocked does not add to
  // it, nor does the work of other threads.
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

/// A robot peer and a driver connected to it.
struct Connection
{
  explicit Connection(const std::string& address, PeerBehaviour behaviour = {})
    : robot(address, std::move(behaviour)), driver(startDriver(address))
  {
    robot.waitForStreams(1);
  }
  // Members are built in this order and destroyed in reverse, so the peer exists before the driver
  // connects and outlives it. Swapping the two would start the driver with no robot to reach.
  RobotPeer robot;
  std::unique_ptr<KestrelDriver> driver;
};
}  // namespace

TEST(RTDEStream, valuesTakeTheTypesThatTheRobotDeclared)
{
  PeerBehaviour behaviour;
  // Overrides the types that the peer declares for these two fields, so the driver must decode by
  // the robot's answer and not by a fixed table of its own.
  behaviour.answers = { { "speed_scaling", "UINT32" }, { "tool_mode", "UINT8" } };
  Connection c("127.0.5.50", behaviour);
  c.robot.send(c.robot.sample(7));
  const auto package = nextSample(*c.driver);
  ASSERT_TRUE(package);
  EXPECT_EQ(package->size(), 25u);

  vector6d_t q;
  uint32_t runtime_state = 0;
  int32_t robot_mode = 0;
  uint64_t inputs = 0;
  uint32_t speed_scaling = 0;
  uint8_t tool_mode = 0;
  double as_double = 0.0;
  EXPECT_TRUE(package->getData("actual_q", q));
  EXPECT_TRUE(package->getData("runtime_state", runtime_state));
  EXPECT_TRUE(package->getData("robot_mode", robot_mode));
  EXPECT_TRUE(package->getData("actual_digital_input_bits", inputs));
  EXPECT_TRUE(package->getData("speed_scaling", speed_scaling));
  EXPECT_TRUE(package->getData("tool_mode", tool_mode));
  EXPECT_EQ(q, (vector6d_t{ 7.0, 7.25, 7.5, 7.75, 8.0, 8.25 }));
  EXPECT_EQ(runtime_state, 7u);
  EXPECT_EQ(robot_mode, -7);
  // The factor puts 7 into both 32-bit halves, giving 0x700000007, so a read that loses the upper
  // half fails here.
  EXPECT_EQ(inputs, 7 * 0x100000001ull);
  EXPECT_EQ(speed_scaling, 7u);
  EXPECT_EQ(tool_mode, 7u);
  EXPECT_EQ(seqOf(package), 7.0);
  // getData does not convert: asking for a double where the robot declared UINT32 throws, so the
  // reader's variable must have the declared type.
  EXPECT_THROW(package->getData("speed_scaling", as_double), boost::bad_get);
}

TEST(RTDEStream, handsOutTheNewestSampleAndCountsTheOthers)
{
  Connection c("127.0.5.51");
  std::vector<uint8_t> burst;
  for (uint32_t seq = 1; seq <= 4; ++seq)
  {
    const std::vector<uint8_t> sample = c.robot.sample(seq);
    burst.insert(burst.end(), sample.begin(), sample.end());
  }
  c.robot.send(burst);
  // Lets all four packages arrive before the first read; otherwise the driver could rightly hand
  // out an earlier one. Samples 1 to 3 then count as skipped.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(seqOf(c.driver->getDataPackage()), 4.0);
  EXPECT_EQ(c.driver->getSkippedSamples(), 3u);

  c.robot.send(c.robot.sample(5));
  EXPECT_EQ(seqOf(nextSample(*c.driver)), 5.0);
  // The count is cumulative, and a sample that arrives alone adds nothing to it.
  EXPECT_EQ(c.driver->getSkippedSamples(), 3u);
}

TEST(RTDEStream, givesUpAfterAFewPeriodsWithoutSpinning)
{
  Connection c("127.0.5.52");
  const auto cpu_before = threadCpuTime();
  const auto before = Clock::now();
  EXPECT_FALSE(c.driver->getDataPackage());
  const auto waited = Clock::now() - before;
  EXPECT_GE(waited, 20ms);
  EXPECT_LT(waited, 200ms);
  // Waiting at least 20 ms on less than 5 ms of processor time shows that the call blocks instead
  // of polling in a busy loop.
  EXPECT_LT(threadCpuTime() - cpu_before, 5ms);
}

TEST(RTDEStream, keepsATruncatedSampleUntilItsRestArrives)
{
  Connection c("127.0.5.53");
  const std::vector<uint8_t> sample = c.robot.sample(3);
  const size_t half = sample.size() / 2;
  // The cuts fall inside the two-byte length field and then inside the values, so the driver must
  // keep a partial header as well as a partial body across reads that return null.
  c.robot.send(std::vector<uint8_t>(sample.begin(), sample.begin() + 1));
  EXPECT_FALSE(c.driver->getDataPackage());
  c.robot.send(std::vector<uint8_t>(sample.begin() + 1, sample.begin() + half));
  EXPECT_FALSE(c.driver->getDataPackage());
  c.robot.send(std::vector<uint8_t>(sample.begin() + half, sample.end()));
  EXPECT_EQ(seqOf(nextSample(*c.driver)), 3.0);
}

TEST(RTDEStream, dropsMalformedPackagesAndKeepsTheConnection)
{
  Connection c("127.0.5.54");
  const std::vector<uint8_t> good = c.robot.sample(9);
  // Skips the two length bytes, the type byte and the recipe id, leaving the bare field values to
  // be wrapped again below.
  const std::vector<uint8_t> values(good.begin() + 4, good.end());
  auto with_recipe = [](const uint8_t id, std::vector<uint8_t> rest) {
    rest.insert(rest.begin(), id);
    return rest;
  };
  const std::vector<uint8_t> shorter(values.begin(), values.end() - 1);
  std::vector<uint8_t> longer = values;
  longer.push_back(0);

  // The size 65535 - 3 leaves room for the three header bytes, so that package has the greatest
  // length a 16-bit field can hold.
  const std::vector<std::vector<uint8_t>> hostile{
    packet('U', with_recipe(1, shorter)),
    packet('U', with_recipe(1, longer)),
    packet('U', with_recipe(2, values)),
    packet('U', {}),
    packet('U', std::vector<uint8_t>(65535 - 3, 1)),
    packet('Z', { 1, 2, 3 }),
    packet('V', { 1 }),
    packet('M', {}),
    packet('M', { 200, 'a', 'b' }),
    packet('M', { 1, 'a', 0, 9 }),
    textMessage("joint 3 \x01\xff overheated", "controller", 1),
    textMessage(std::string(255, 'w'), std::string(255, 's'), 2),
  };
  for (const std::vector<uint8_t>& bytes : hostile)
  {
    c.robot.send(bytes);
  }
  c.robot.send(good);
  EXPECT_EQ(seqOf(nextSample(*c.driver)), 9.0);
  // Dropped packages are not samples, so they must not show up in the skipped count either.
  EXPECT_EQ(c.driver->getSkippedSamples(), 0u);
  EXPECT_FALSE(c.robot.waitForStreams(2, 200ms)) << "the driver reconnected";
}

TEST(RTDEStream, reconnectsAfterALostConnectionOrFraming)
{
  Connection c("127.0.5.55");
  // The second fault announces a length of 1, less than the header itself, so the next package
  // boundary can't be found. The third announces 65535 bytes and closes the connection in the
  // middle of the package.
  const std::vector<std::function<void()>> faults{
    [&] { c.robot.dropConnection(); },
    [&] { c.robot.send({ 0x00, 0x01, 'U', 0xde, 0xad }); },
    [&] { c.robot.send({ 0xff, 0xff, 'U', 0xde, 0xad, 0, 0, 0, 0 }); c.robot.dropConnection(); },
  };
  uint32_t seq = 100;
  for (size_t i = 0; i < faults.size(); ++i)
  {
    faults[i]();
    // No other driver call runs before the next stream is awaited, so one read after a fault has
    // to be enough to get the connection back.
    EXPECT_FALSE(c.driver->getDataPackage()) << "fault " << i;
    // The peer counts streams from the start and the first connection was number 1, so fault 0
    // waits for stream 2 and fault 2 for stream 4.
    ASSERT_TRUE(c.robot.waitForStreams(i + 2)) << "fault " << i;
    c.robot.send(c.robot.sample(++seq));
    EXPECT_EQ(seqOf(nextSample(*c.driver)), seq) << "fault " << i;
  }
}

TEST(RTDEStream, reconnectsWhenTheRobotFallsSilent)
{
  Connection c("127.0.5.56");
  const auto before = Clock::now();
  // Silent for a second, then a reconnect every half second: 15 s leaves room for a loaded machine.
  while (!c.robot.waitForStreams(2, 0ms) && Clock::now() - before < 15s)
  {
    // Nothing is ever sent on the first stream, so a sample here would have to be invented or
    // stale.
    EXPECT_FALSE(c.driver->getDataPackage());
  }
  EXPECT_GE(Clock::now() - before, 1s);
  EXPECT_TRUE(c.robot.waitForStreams(2, 0ms));
  c.robot.send(c.robot.sample(12));
  EXPECT_EQ(seqOf(nextSample(*c.driver)), 12.0);
}

TEST(RTDEStream, waitsWhileTheRobotIsGoneAndResumesWhenItIsBack)
{
  auto robot = std::make_unique<RobotPeer>("127.0.5.57");
  const auto driver = startDriver("127.0.5.57");
  robot.reset();
  EXPECT_FALSE(driver->getDataPackage()) << "the loss itself is noticed at once";
  for (int i = 0; i < 5; ++i)
  {
    const auto before = Clock::now();
    EXPECT_FALSE(driver->getDataPackage());
    // A caller that loops on getDataPackage relies on this wait for its pacing; if null came back
    // at once, the loop would spin for as long as the robot is away.
    EXPECT_GE(Clock::now() - before, 20ms) << "no wait while the connection is down";
  }
  EXPECT_FALSE(driver->getRTDEWriter().sendSpeedSlider(0.5));

  robot = std::make_unique<RobotPeer>("127.0.5.57");
  // This is a new peer whose count starts again, hence 1. The test makes no driver call while it
  // waits, so the driver has to connect without being asked.
  ASSERT_TRUE(robot->waitForStreams(1));
  robot->send(robot->sample(21));
  EXPECT_EQ(seqOf(nextSample(*driver)), 21.0);
  EXPECT_TRUE(driver->getRTDEWriter().sendSpeedSlider(0.5));
}
