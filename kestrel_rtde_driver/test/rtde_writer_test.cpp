/*
 * Checks the input packages that RTDEWriter sends to the robot. A test calls the writer, fetches
 * what the peer recorded with waitForInputs, turns the bytes into a field map with decode and
 * compares that with the map that only builds, so a stray non-zero field fails as surely as a
 * missing one. The later tests add ReadingLoop, because packages take another route while a thread
 * is reading samples. Both routes must deliver whole packages, and the writer must change over
 * when the reader stops.
 */
#include "robot_peer.h"

#include <kestrel_rtde_driver/kestrel/kestrel_driver.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <thread>

// Each test has its own robot address: 127.0.5.80 to 127.0.5.99.
using namespace kestrel_driver;
using namespace kestrel_driver::test_peer;
using rtde_interface::RTDEWriter;

namespace
{
using Fields = std::map<std::string, double>;
using Call = std::function<bool(RTDEWriter&)>;

/// The values of an input package by field name, decoded by the types that the peer declared.
Fields decode(const std::vector<uint8_t>& package, const std::vector<std::string>& recipe,
              const std::map<std::string, std::string>& answers = {})
{
  Fields fields;
  // Byte 0 holds the recipe id; the values follow it without gaps, in recipe order.
  size_t at = 1;
  for (const std::string& name : recipe)
  {
    const auto answer = answers.find(name);
    // A type given in answers wins over the field's usual one, so decoding matches a peer that was
    // set up with the same overrides.
    const std::string type = answer == answers.end() ? fieldType(name) : answer->second;
    // Any type other than DOUBLE and UINT32 is read as a single byte, so a recipe with another
    // wide type needs a new case here.
    const size_t size = type == "DOUBLE" ? 8 : type == "UINT32" ? 4 : 1;
    if (at + size > package.size())
    {
      ADD_FAILURE() << "package too short for " << name;
      return fields;
    }
    uint64_t bits = 0;
    for (size_t i = 0; i < size; ++i)
    {
      // The most significant byte comes first: the bytes 0x01 0x02 give 0x0102.
      bits = (bits << 8) | package[at + i];
    }
    double value = static_cast<double>(bits);
    if (type == "DOUBLE")
    {
      // For a double the collected bits are the value's representation, so they are copied as they
      // are; the numeric conversion above is right for the integer types only.
      std::memcpy(&value, &bits, sizeof(value));
    }
    fields[name] = value;
    at += size;
  }
  // Bytes left over after the last field fail the test, so a package that is too long is caught as
  // well as one that is too short.
  EXPECT_EQ(at, package.size());
  return fields;
}

/// Fields with only the given ones non-zero.
Fields only(const std::vector<std::string>& recipe, const Fields& set)
{
  Fields fields;
  for (const std::string& name : recipe)
  {
    // Each recipe field gets an entry, zeros included, so the map has the same keys as a decoded
    // package. A name in set that the recipe lacks is silently left out.
    fields[name] = set.count(name) ? set.at(name) : 0.0;
  }
  return fields;
}

struct Connection
{
  explicit Connection(const std::string& address, PeerBehaviour behaviour = {},
                      const std::string& input_recipe = resource("rtde_input_recipe.txt"))
    : robot(address, std::move(behaviour)), driver(startDriver(address, {}, nullptr, input_recipe))
  {
    robot.waitForStreams(1);
  }
  // The peer comes first so that it exists when the driver connects and is still there when the
  // driver is destroyed.
  RobotPeer robot;
  std::unique_ptr<KestrelDriver> driver;
};
}  // namespace

TEST(RTDEWriter, eachCallSendsOnePackageWithItsFieldsSet)
{
  Connection c("127.0.5.80");
  struct Case
  {
    const char* call;
    Call send;
    Fields set;
  };
  // Output n is bit n of its mask: output 7 gives 128 and output 5 gives 32. Switching an output
  // off still sets the mask bit and leaves the value bit 0, which tells it apart from an output
  // that is not addressed. An analog output also sets its bit in the type field and puts the level
  // in the field with its own number.
  const std::vector<Case> cases{
    { "slider 0.3", [](RTDEWriter& w) { return w.sendSpeedSlider(0.3); },
      { { "speed_slider_mask", 1 }, { "speed_slider_fraction", 0.3 } } },
    { "slider 0", [](RTDEWriter& w) { return w.sendSpeedSlider(0.0); }, { { "speed_slider_mask", 1 } } },
    { "slider 1", [](RTDEWriter& w) { return w.sendSpeedSlider(1.0); },
      { { "speed_slider_mask", 1 }, { "speed_slider_fraction", 1.0 } } },
    { "standard 0 on", [](RTDEWriter& w) { return w.sendStandardDigitalOutput(0, true); },
      { { "standard_digital_output_mask", 1 }, { "standard_digital_output", 1 } } },
    { "standard 7 off", [](RTDEWriter& w) { return w.sendStandardDigitalOutput(7, false); },
      { { "standard_digital_output_mask", 128 } } },
    { "configurable 5 on", [](RTDEWriter& w) { return w.sendConfigurableDigitalOutput(5, true); },
      { { "configurable_digital_output_mask", 32 }, { "configurable_digital_output", 32 } } },
    { "tool 1 on", [](RTDEWriter& w) { return w.sendToolDigitalOutput(1, true); },
      { { "tool_digital_output_mask", 2 }, { "tool_digital_output", 2 } } },
    { "analog 1 at 0.25", [](RTDEWriter& w) { return w.sendStandardAnalogOuput(1, 0.25); },
      { { "standard_analog_output_mask", 2 }, { "standard_analog_output_type", 2 }, { "standard_analog_output_1", 0.25 } } },
    { "analog 0 at 1", [](RTDEWriter& w) { return w.sendStandardAnalogOuput(0, 1.0); },
      { { "standard_analog_output_mask", 1 }, { "standard_analog_output_type", 1 }, { "standard_analog_output_0", 1.0 } } },
  };
  for (size_t i = 0; i < cases.size(); ++i)
  {
    EXPECT_TRUE(cases[i].send(c.driver->getRTDEWriter())) << cases[i].call;
    // Waiting after each call ties package i to case i. A call that sent nothing or sent twice
    // would upset the count or the comparison of this case or a later one.
    const auto inputs = c.robot.waitForInputs(i + 1);
    ASSERT_EQ(inputs.size(), i + 1) << cases[i].call;
    // decode skips this byte, so it is checked here.
    EXPECT_EQ(inputs[i][0], 2) << "input recipe id";
    EXPECT_EQ(decode(inputs[i], c.robot.inputRecipe()), only(c.robot.inputRecipe(), cases[i].set)) << cases[i].call;
  }
}

TEST(RTDEWriter, refusesOutOfRangeValuesWithoutSendingAnything)
{
  Connection c("127.0.5.81");
  // Every ordered comparison with NaN is false, so a range check that only asks for below 0 or
  // above 1 would let it through.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The values sit right at the limits where possible: nextafter gives the smallest double above
  // 1, and output numbers 8 and 2 are the first past the last valid ones, 7 and 1.
  const std::vector<std::pair<const char*, Call>> refused{
    { "slider below 0", [](RTDEWriter& w) { return w.sendSpeedSlider(-0.01); } },
    { "slider above 1", [](RTDEWriter& w) { return w.sendSpeedSlider(std::nextafter(1.0, 2.0)); } },
    { "slider NaN", [&](RTDEWriter& w) { return w.sendSpeedSlider(nan); } },
    { "slider infinite", [&](RTDEWriter& w) { return w.sendSpeedSlider(inf); } },
    { "standard 8", [](RTDEWriter& w) { return w.sendStandardDigitalOutput(8, true); } },
    { "standard 255", [](RTDEWriter& w) { return w.sendStandardDigitalOutput(255, true); } },
    { "configurable 8", [](RTDEWriter& w) { return w.sendConfigurableDigitalOutput(8, false); } },
    { "tool 2", [](RTDEWriter& w) { return w.sendToolDigitalOutput(2, true); } },
    { "tool 255", [](RTDEWriter& w) { return w.sendToolDigitalOutput(255, true); } },
    { "analog 2", [](RTDEWriter& w) { return w.sendStandardAnalogOuput(2, 0.5); } },
    { "analog 128", [](RTDEWriter& w) { return w.sendStandardAnalogOuput(128, 0.5); } },
    { "analog below 0", [](RTDEWriter& w) { return w.sendStandardAnalogOuput(0, -0.1); } },
    { "analog above 1", [](RTDEWriter& w) { return w.sendStandardAnalogOuput(1, 1.5); } },
    { "analog NaN", [&](RTDEWriter& w) { return w.sendStandardAnalogOuput(0, nan); } },
  };
  for (const auto& call : refused)
  {
    EXPECT_FALSE(call.second(c.driver->getRTDEWriter())) << call.first;
  }
  EXPECT_TRUE(c.driver->getRTDEWriter().sendSpeedSlider(0.5));
  // Asks for one package more than expected and gives it 200 ms, so that a package from a refused
  // call has time to appear. The valid call before it also shows that the refusals left the writer
  // usable.
  const auto inputs = c.robot.waitForInputs(2, 200ms);
  ASSERT_EQ(inputs.size(), 1u);
  EXPECT_EQ(decode(inputs[0], c.robot.inputRecipe())["speed_slider_fraction"], 0.5);
}

TEST(RTDEWriter, followsTheInputRecipeAndTheDeclaredTypes)
{
  // The process id keeps test processes that run at the same time from overwriting each other's
  // recipe.
  const std::string path = "/tmp/kestrel_writer_recipe_" + std::to_string(getpid()) + ".txt";
  // The order differs from that of the writer's calls and mixes slider and output fields, so
  // positions must come from the recipe. The temporary stream closes at the end of the statement,
  // so the file is complete before the driver reads it.
  std::ofstream(path) << "speed_slider_fraction\nstandard_digital_output\nspeed_slider_mask\n"
                         "standard_digital_output_mask\n";
  PeerBehaviour behaviour;
  behaviour.answers = { { "speed_slider_mask", "UINT8" } };
  Connection c("127.0.5.82", behaviour, path);
  // The driver needs the recipe file only while it is being built, so it can go before the first
  // check that might end the test.
  std::remove(path.c_str());

  EXPECT_FALSE(c.driver->getRTDEWriter().sendToolDigitalOutput(0, true)) << "the recipe has no tool outputs";
  EXPECT_TRUE(c.driver->getRTDEWriter().sendSpeedSlider(0.75));
  EXPECT_TRUE(c.driver->getRTDEWriter().sendStandardDigitalOutput(2, true));
  const auto inputs = c.robot.waitForInputs(2);
  ASSERT_EQ(inputs.size(), 2u);
  const std::vector<std::string> recipe = c.robot.inputRecipe();
  // One byte of recipe id, eight for the double and one for each of the other three fields make
  // 12, which holds only if the slider mask shrank to the declared UINT8.
  EXPECT_EQ(inputs[0].size(), 1u + 8 + 1 + 1 + 1);
  EXPECT_EQ(decode(inputs[0], recipe, behaviour.answers),
            only(recipe, { { "speed_slider_fraction", 0.75 }, { "speed_slider_mask", 1 } }));
  EXPECT_EQ(decode(inputs[1], recipe, behaviour.answers),
            only(recipe, { { "standard_digital_output", 4 }, { "standard_digital_output_mask", 4 } }));
}

/// The driver's loop, reading samples that the robot sends every 2 ms, from its first sample until stopped.
class ReadingLoop
{
public:
  // Both threads use the connection by reference, so a loop must be destroyed before its
  // Connection; the tests declare it afterwards for that reason.
  explicit ReadingLoop(Connection& c)
    : robot_([this, &c] {
      for (uint32_t seq = 0; !stop_; ++seq)
      {
        c.robot.send(c.robot.sample(seq));
        std::this_thread::sleep_for(2ms);
      }
    })
    , reader_([this, &c] {
      while (!stop_)
      {
        // getDataPackage itself waits for a sample or gives up after a few periods, so this loop
        // needs no sleep and notices stop_ soon after it is set.
        samples_ += c.driver->getDataPackage() ? 1 : 0;
      }
    })
  {
    // Returns only once the reader has had a sample, so writer calls that follow meet an active
    // reader. After 2 s it goes on regardless, and the tests' own checks have to show the failure.
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (samples_ == 0 && std::chrono::steady_clock::now() < deadline)
    {
      std::this_thread::sleep_for(1ms);
    }
  }
  ~ReadingLoop()
  {
    stop();
  }
  void stop()
  {
    stop_ = true;
    // Makes a second stop harmless, as when the destructor follows an explicit call. Both threads
    // are joined together, so checking one covers the other.
    if (reader_.joinable())
    {
      reader_.join();
      robot_.join();
    }
  }
  size_t samples() const
  {
    return samples_;
  }

private:
  // The flag and the counter stand before the threads because members are initialised in this
  // order and the threads use both as soon as they start.
  std::atomic<bool> stop_{ false };
  std::atomic<size_t> samples_{ 0 };
  std::thread robot_;
  std::thread reader_;
};

// The parameter says whether a ReadingLoop runs during the test.
class RTDEWriterThreads : public testing::TestWithParam<bool>
{
};

// With a loop reading samples the packages go out from its thread between reads; without, from the callers.
TEST_P(RTDEWriterThreads, keepPackagesWholeWhenSeveralSendAtOnce)
{
  const bool reading = GetParam();
  Connection c(reading ? "127.0.5.83" : "127.0.5.84");
  std::unique_ptr<ReadingLoop> loop = reading ? std::make_unique<ReadingLoop>(c) : nullptr;
  constexpr size_t kCalls = 250;
  const std::vector<std::pair<Call, Fields>> calls{
    { [](RTDEWriter& w) { return w.sendSpeedSlider(0.5); },
      { { "speed_slider_mask", 1 }, { "speed_slider_fraction", 0.5 } } },
    { [](RTDEWriter& w) { return w.sendStandardDigitalOutput(3, true); },
      { { "standard_digital_output_mask", 8 }, { "standard_digital_output", 8 } } },
    { [](RTDEWriter& w) { return w.sendToolDigitalOutput(0, true); },
      { { "tool_digital_output_mask", 1 }, { "tool_digital_output", 1 } } },
    { [](RTDEWriter& w) { return w.sendStandardAnalogOuput(0, 0.125); },
      { { "standard_analog_output_mask", 1 }, { "standard_analog_output_type", 1 }, { "standard_analog_output_0", 0.125 } } },
  };
  std::vector<std::thread> threads;
  std::atomic<size_t> failures{ 0 };
  for (const auto& call : calls)
  {
    // Each thread repeats one kind of call, so four kinds compete for the writer. The captured
    // references stay valid because all threads are joined before the test goes on to its checks.
    threads.emplace_back([&, call] {
      for (size_t i = 0; i < kCalls; ++i)
      {
        failures += call.first(c.driver->getRTDEWriter()) ? 0 : 1;
      }
    });
  }
  // The loop's commands go out meanwhile too.
  for (size_t i = 0; i < kCalls; ++i)
  {
    c.driver->writeKeepalive();
  }
  for (std::thread& thread : threads)
  {
    thread.join();
  }
  EXPECT_EQ(failures, 0u);
  // Four kinds of 250 calls make 1000 packages.
  const auto inputs = c.robot.waitForInputs(calls.size() * kCalls, 5s);
  ASSERT_EQ(inputs.size(), calls.size() * kCalls);
  const std::vector<std::string> recipe = c.robot.inputRecipe();
  std::vector<size_t> seen(calls.size(), 0);
  for (const auto& input : inputs)
  {
    const Fields fields = decode(input, recipe);
    for (size_t k = 0; k < calls.size(); ++k)
    {
      // A package must equal one kind's map completely. If fields of two calls were mixed, say a
      // slider mask together with a tool output, it would match none and that kind's count would
      // stay below 250.
      seen[k] += fields == only(recipe, calls[k].second) ? 1 : 0;
    }
  }
  EXPECT_EQ(seen, std::vector<size_t>(calls.size(), kCalls));
  if (loop)
  {
    EXPECT_GT(loop->samples(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutReader, RTDEWriterThreads, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "reading" : "idle"; });

TEST(RTDEWriter, sendsItselfOnceTheReaderStops)
{
  Connection c("127.0.5.85");
  ReadingLoop loop(c);
  // Sent while the loop is reading, so this is the package that goes out through the reader's
  // thread.
  EXPECT_TRUE(c.driver->getRTDEWriter().sendSpeedSlider(0.25));
  loop.stop();
  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(c.driver->getRTDEWriter().sendSpeedSlider(0.5));
  EXPECT_TRUE(c.driver->getRTDEWriter().sendSpeedSlider(0.75));
  // Covers both calls together: the first may still wait for the reader before it sends by itself,
  // but the second has to send straight away.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 500ms) << "a caller waits for a gone reader only once";
  const auto inputs = c.robot.waitForInputs(3);
  ASSERT_EQ(inputs.size(), 3u);
  // The third package holds the last value, so the change from the reader's thread to the caller
  // kept the order of the calls.
  EXPECT_EQ(decode(inputs[2], c.robot.inputRecipe())["speed_slider_fraction"], 0.75);
}
