// The cyclic steps and the switching logic of the hardware interface on the stand-in driver, which serves samples
// cycle by cycle as a robot cannot (missing and mistyped fields, any runtime-state sequence), under a ROS master.
// What the cycle holds is seen as controllers and subscribers see it: through the handles, the status topics and
// what reaches the driver.
#include "fake_driver.h"
#include "inbox.h"
#include "log_capture.h"
#include "parameter_case.h"

#include <kestrel_rtde_driver/ros/hardware_interface.h>

#include <gtest/gtest.h>
#include <ros/ros.h>

#include <boost/variant/get.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <list>
#include <memory>
#include <string>
#include <vector>

using hardware_interface::ControllerInfo;
using kestrel_driver::DriverScript;
using kestrel_driver::fullSample;
using kestrel_driver::vector6d_t;
using Sample = std::unique_ptr<kestrel_driver::rtde_interface::DataPackage>;

namespace
{
// Element i of the six-value vectors belongs to kJoints[i], so a message that names 'j4' speaks of
// element 3. The handles are looked up by these names.
const std::vector<std::string> kJoints = { "j1", "j2", "j3", "j4", "j5", "j6" };
// Claims are recognised by comparing this text exactly. A lower-case "p" in
// "positionJointInterface" already makes a claim that does not count as a position controller.
const char* const kPosition = "hardware_interface::PositionJointInterface";
const char* const kScaledPosition = "kestrel_controllers::ScaledPositionJointInterface";
const char* const kJointState = "hardware_interface::JointStateInterface";
const char* const kVelocity = "hardware_interface::VelocityJointInterface";
const char* const kScaledVelocity = "kestrel_controllers::ScaledVelocityJointInterface";
// These are uint32_t because the field must arrive in that type: the same 2 stored as int32_t
// makes read throw boost::bad_get.
constexpr uint32_t kStopped = 1, kPlaying = 2, kPausing = 3, kPaused = 4, kResuming = 5;

/// A controller that claims the given interface types (one entry each) for joint.
ControllerInfo controller(const std::string& name, const std::vector<std::string>& interfaces,
                          const std::string& joint = "joint_1")
{
  ControllerInfo info;
  info.name = name;
  for (const std::string& interface : interfaces)
  {
    // Each interface gets an entry of its own with the one joint as its resource. The default
    // joint_1 is not among kJoints, so the claim serves only the switching logic. Commands go
    // through the handles that Arm looks up by kJoints.
    info.claimed_resources.emplace_back(interface, std::set<std::string>{ joint });
  }
  return info;
}

/// The states of digital pins as bits, the highest pin first.
std::string bits(const std::vector<ur_msgs::Digital>& states)
{
  std::string text;
  // Walking backwards puts pin 0 at the right end, so the text reads like a binary literal: pins 0
  // and 2 give "...101". Its length is the number of pins in the message, which lets a comparison
  // check the width too.
  for (auto it = states.rbegin(); it != states.rend(); ++it)
  {
    text += it->state ? '1' : '0';
  }
  return text;
}

/// A full sample with one field changed.
template <typename T>
Sample sampleWith(const std::string& field, const T& value)
{
  Sample sample = fullSample();
  // T becomes the stored type, so callers must pass the type the field has, such as uint32_t(6)
  // and not a plain 6, unless a wrong type is what they test.
  sample->setData(field, value);
  return sample;
}

/// A hardware interface on a stand-in driver, initialised with six joints in a namespace of its own.
class Arm
{
public:
  // The counter gives each Arm a namespace of its own ("cycle_1", "cycle_2" and so on), so the
  // private topics and services of one Arm do not mix with those of the one before it. The factory
  // gets script itself, which lets a test change the driver's behaviour after construction.
  Arm() : parameters_("cycle_" + std::to_string(++count_)), hw(kestrel_driver::fakeDriverFactory(script))
  {
    parameters_.complete();
    // The result is stored and not asserted here, because a fatal gtest assertion cannot be used
    // in a constructor. Whoever creates an Arm has to check it.
    initialized = hw.init(parameters_.root_nh, parameters_.robot_hw_nh);
  }

  /// The private name of one of its topics or services.
  std::string privateName(const std::string& name) const
  {
    return parameters_.privateName(name);
  }

  /// One read of sample; null: the driver has none for the cycle.
  void read(Sample sample, const ros::Time& time = ros::Time(12.5))
  {
    // A null sample is not queued. The driver then has nothing to serve in this cycle, which is
    // how a test plays a missed sample.
    if (sample)
    {
      script.samples.push_back(std::move(sample));
    }
    hw.read(time, ros::Duration(0.002));
  }

  /// The program runs, the controllers have restarted on its start, a position controller runs, and a cycle on
  /// a usable sample of a playing robot has sent its command and handed its messages over.
  void takeControl()
  {
    // The order matters. The start has to be reported before the read, and the read has to come
    // before the restart is asked for, since a restart is granted only once a cycle has seen the
    // start.
    hw.handleRobotProgramState(true);
    read(fullSample());
    // This call also changes state: it takes the pending restart. While that is pending, write
    // sends keep-alives even with a position controller running.
    EXPECT_TRUE(hw.shouldResetControllers());
    hw.doSwitch({ controller("position", { kPosition }) }, {});
    EXPECT_EQ(write(), "command");
  }

  /// What one write sends: "command" (positions), "velocities", "keep-alive" or "nothing".
  std::string write()
  {
    // The script's counters only grow, so the result comes from comparing them before and after
    // this one write. Earlier writes in the same test do not disturb it.
    const uint64_t commands = script.joint_commands;
    const uint64_t velocity_commands = script.velocity_commands;
    const uint64_t keepalives = script.keepalives;
    hw.write(ros::Time(12.5), ros::Duration(0.002));
    // Positions are looked at first, so a write that sent both kinds of command would be reported
    // as "command".
    if (script.joint_commands > commands)
    {
      return "command";
    }
    if (script.velocity_commands > velocity_commands)
    {
      return "velocities";
    }
    return script.keepalives > keepalives ? "keep-alive" : "nothing";
  }

  vector6d_t positions()
  {
    // The values are read through the handles and not from the script, so they show what the last
    // read made visible to controllers.
    return jointValues([](const hardware_interface::JointStateHandle& h) { return h.getPosition(); });
  }
  vector6d_t velocities()
  {
    return jointValues([](const hardware_interface::JointStateHandle& h) { return h.getVelocity(); });
  }
  vector6d_t efforts()
  {
    return jointValues([](const hardware_interface::JointStateHandle& h) { return h.getEffort(); });
  }
  /// Sets the joint commands as a position controller does.
  void command(const vector6d_t& positions)
  {
    for (size_t i = 0; i < positions.size(); ++i)
    {
      // The handle writes into the hardware interface's command storage, and nothing is sent
      // before the next write. A doSwitch that starts a position controller replaces these values
      // with the measured positions, so call this after the switch.
      hw.get<hardware_interface::PositionJointInterface>()->getHandle(kJoints[i]).setCommand(positions[i]);
    }
  }
  /// Sets the joint velocity commands as a velocity controller does.
  void commandVelocities(const vector6d_t& velocities)
  {
    for (size_t i = 0; i < velocities.size(); ++i)
    {
      // As with positions, starting a velocity controller sets these values back to zero, so a
      // test has to command after its last doSwitch.
      hw.get<hardware_interface::VelocityJointInterface>()->getHandle(kJoints[i]).setCommand(velocities[i]);
    }
  }
  /// The velocity commands as the scaled velocity handles hold them.
  vector6d_t velocityCommands()
  {
    vector6d_t values{};
    for (size_t i = 0; i < values.size(); ++i)
    {
      // Read through the scaled interface although commandVelocities writes through the plain one,
      // so a reset has to be visible to controllers of the scaled kind as well.
      values[i] = hw.get<kestrel_controllers::ScaledVelocityJointInterface>()->getHandle(kJoints[i]).getCommand();
    }
    return values;
  }
  /// The speed scaling that the controllers see.
  double scaling()
  {
    // The handle gives a pointer to the factor. It is followed anew on each call, so the result is
    // the value of the moment and not a copy from an earlier cycle.
    return *hw.get<kestrel_controllers::SpeedScalingInterface>()->getHandle("speed_scaling_factor").getScalingFactor();
  }
  /// The wrench of the force-torque handle.
  vector6d_t wrench()
  {
    const hardware_interface::ForceTorqueSensorHandle handle =
        hw.get<hardware_interface::ForceTorqueSensorInterface>()->getHandle("wrench");
    // Forces come first and torques second, the same order as in "actual_TCP_force", so both can
    // be compared as whole vectors.
    return { handle.getForce()[0],  handle.getForce()[1],  handle.getForce()[2],
             handle.getTorque()[0], handle.getTorque()[1], handle.getTorque()[2] };
  }
  /// The robot status that the scaled controllers read.
  const kestrel_controllers::RobotStatus& status()
  {
    // Fetch this again after restart: the handle belongs to the hardware interface of the current
    // Arm, which restart destroys.
    return *hw.get<kestrel_controllers::ScaledPositionJointInterface>()->getHandle(kJoints[0]).getRobotStatus();
  }

  // Declared before hw because members are initialised in declaration order: the factory must
  // receive a script that already exists. Destruction runs the other way, so the script also
  // outlives the hardware interface that uses it.
  DriverScript script;

private:
  // This has to stay between script and hw, which is why the access sections alternate. The
  // parameters are there before hw is built and last until it is gone.
  ParameterCase parameters_;

public:
  kestrel_driver::HardwareInterface hw;
  bool initialized = false;

private:
  vector6d_t jointValues(const std::function<double(const hardware_interface::JointStateHandle&)>& value)
  {
    // The value-initialised array starts at zero, and its size gives the loop its six joints. The
    // passed function picks position, velocity or effort from each handle.
    vector6d_t values{};
    for (size_t i = 0; i < values.size(); ++i)
    {
      values[i] = value(hw.get<hardware_interface::JointStateInterface>()->getHandle(kJoints[i]));
    }
    return values;
  }

  // Shared by all Arms of the process, so a number is not used twice even when a test calls
  // restart many times. It has no lock, as Arms are built on the test thread alone.
  static int count_;
};
int Arm::count_ = 0;

class CycleTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    restart();
  }

  /// A fresh hardware interface on a fresh stand-in, as after init.
  void restart()
  {
    // The old Arm is destroyed first on purpose. With reset(new Arm) alone, the new one would be
    // built while the old one still lived, and two hardware interfaces would exist side by side
    // for a while, both with the global /tf topic.
    arm_.reset();
    arm_.reset(new Arm);
    // A fatal failure leaves this function but not its caller. When it comes from SetUp, gtest
    // skips the test body. In a loop over cases the test itself carries on.
    ASSERT_TRUE(arm_->initialized);
  }

  // Replaced by each restart, so references into the old Arm, such as one to its script, must be
  // taken again afterwards.
  std::unique_ptr<Arm> arm_;
};
}  // namespace

TEST(FreshHardwareInterface, StartsFromTheDocumentedValues)
{
  // Built without a driver factory and never initialised, so these answers come from the
  // constructor's values alone.
  kestrel_driver::HardwareInterface fresh;
  EXPECT_TRUE(fresh.getNames().empty());
  EXPECT_FALSE(fresh.isRobotProgramRunning());
  EXPECT_FALSE(fresh.shouldResetControllers());

  Arm arm;
  ASSERT_TRUE(arm.initialized);
  const vector6d_t zeros{};
  EXPECT_EQ(arm.positions(), zeros);
  EXPECT_EQ(arm.velocities(), zeros);
  EXPECT_EQ(arm.efforts(), zeros);
  EXPECT_EQ(arm.wrench(), zeros);
  EXPECT_EQ(arm.scaling(), 0.0);
  for (const std::string& joint : kJoints)
  {
    EXPECT_EQ(arm.hw.get<hardware_interface::PositionJointInterface>()->getHandle(joint).getCommand(), 0.0);
  }
  EXPECT_FALSE(arm.hw.isRobotProgramRunning());
  EXPECT_FALSE(arm.hw.shouldResetControllers());
  EXPECT_FALSE(arm.status().isProgramRunning());
  // Stopped until a sample says otherwise: a running program gets nothing.
  arm.hw.handleRobotProgramState(true);
  // The expected "nothing" differs from a keep-alive: while the robot counts as stopped, the
  // reverse channel stays silent although the program is reported as running.
  EXPECT_EQ(arm.write(), "nothing");
  // Not paused: the first sample of a playing robot gives its scaling at once.
  arm.read(sampleWith("speed_scaling", 0.9));
  EXPECT_EQ(arm.scaling(), 0.9);
}

TEST(FreshHardwareInterface, HasNoControlFrequencyBeforeTheDriverExists)
{
  kestrel_driver::HardwareInterface hw;
  // A try block and not EXPECT_THROW, since the text of the exception is checked as well. FAIL
  // leaves the test if nothing is thrown.
  try
  {
    hw.getControlFrequency();
    FAIL() << "no exception";
  }
  catch (const std::runtime_error& e)
  {
    EXPECT_STREQ(e.what(), "kestrel_driver is not yet initialized");
  }
}

TEST(ControlFrequency, IsTheDriversEveryTime)
{
  DriverScript script;
  script.control_frequency = 125;
  ParameterCase parameters("control_frequency");
  parameters.complete();
  kestrel_driver::HardwareInterface hw(kestrel_driver::fakeDriverFactory(script));
  ASSERT_TRUE(hw.init(parameters.root_nh, parameters.robot_hw_nh));
  EXPECT_EQ(hw.getControlFrequency(), 125u);
  // Asked twice, so that a value handed out or computed on the first call alone would be noticed.
  EXPECT_EQ(hw.getControlFrequency(), 125u);
}

TEST_F(CycleTest, MissingSamplesHoldTheControllersAndAreLoggedOncePerRun)
{
  arm_->takeControl();
  // The scaling has to start at 1.0, or the 0.0 further down would not show that the missing
  // samples caused it.
  ASSERT_EQ(arm_->scaling(), 1.0);
  // Created after takeControl, so messages from initialisation and the first cycles are not
  // counted.
  LogCapture log;
  arm_->read(nullptr);
  // The second miss belongs to the same run. It adds no message but does count: the notice on
  // recovery speaks of 2 cycles.
  arm_->read(nullptr);
  EXPECT_EQ(log.at(ros::console::levels::Error), std::vector<std::string>{ "Could not get fresh data package from robot" });
  const std::string held = "Until samples return, no new joint targets go out and the scaled controllers stand still";
  EXPECT_EQ(log.at(ros::console::levels::Info), std::vector<std::string>{ held });
  // Still playing, but no new target.
  EXPECT_EQ(arm_->write(), "keep-alive");
  EXPECT_EQ(arm_->scaling(), 0.0);

  arm_->read(fullSample());
  EXPECT_EQ(log.at(ros::console::levels::Info),
            (std::vector<std::string>{ held, "Samples from the robot are back after 2 cycles without one" }));
  EXPECT_EQ(arm_->write(), "command");
  // Held as after a pause: the scaling ramps up again.
  EXPECT_EQ(arm_->scaling(), 0.01);
  // The ramp rises by 0.01 with each usable read: 0.01 after the first, 0.02 after this one,
  // although the samples themselves ask for 1.0.
  arm_->read(fullSample());
  EXPECT_EQ(arm_->scaling(), 0.02);
  EXPECT_EQ(log.at(ros::console::levels::Error).size(), 1u);
}

TEST_F(CycleTest, ReadHandsTheStatusToItsPublishersWithoutWaitingForWrite)
{
  Inbox<tf2_msgs::TFMessage> tf("/tf");
  Inbox<ur_msgs::IOStates> io(arm_->privateName("io_states"));
  Inbox<ur_msgs::ToolDataMsg> tool(arm_->privateName("tool_data"));
  // No write follows in this test, so the three messages can only come from the read.
  arm_->read(fullSample());
  EXPECT_EQ(tf.waitFor(1).size(), 1u);
  EXPECT_EQ(io.waitFor(1).size(), 1u);
  EXPECT_EQ(tool.waitFor(1).size(), 1u);
}

TEST_F(CycleTest, ReadCopiesEveryFieldToWhatControllersAndSubscribersSee)
{
  Inbox<tf2_msgs::TFMessage> tf("/tf");
  Inbox<ur_msgs::IOStates> io(arm_->privateName("io_states"));
  Inbox<ur_msgs::ToolDataMsg> tool(arm_->privateName("tool_data"));
  // This read already publishes one message per topic. The sample under test is therefore the
  // second on each, which is why the later waits ask for 2 and look at back().
  arm_->takeControl();
  // Each message goes once the last is out.
  ASSERT_EQ(tf.waitFor(1).size(), 1u);
  ASSERT_EQ(io.waitFor(1).size(), 1u);
  ASSERT_EQ(tool.waitFor(1).size(), 1u);
  auto sample = fullSample();
  // The values differ from field to field, so a field copied to the wrong place fails its check.
  sample->setData("actual_q", vector6d_t{ 0.1, 0.2, 0.3, 0.4, 0.5, 0.6 });
  sample->setData("actual_qd", vector6d_t{ -1, -2, -3, -4, -5, -6 });
  sample->setData("target_speed_fraction", 0.5);
  sample->setData("speed_scaling", 0.8);
  // Pausing is a state in which write still sends and the scaling is passed on directly, and it
  // differs from the playing state of the samples before.
  sample->setData("runtime_state", kPausing);
  sample->setData("actual_TCP_pose", vector6d_t{ 1, 2, 3, 0, 0, 0 });
  sample->setData("actual_TCP_force", vector6d_t{ 10, 20, 30, 1, 2, 3 });
  sample->setData("standard_analog_input0", 0.25);
  sample->setData("standard_analog_input1", 4.5);
  sample->setData("standard_analog_output0", 0.75);
  sample->setData("standard_analog_output1", 9.0);
  sample->setData("tool_mode", uint32_t(253));
  sample->setData("tool_analog_input0", 1.5);
  sample->setData("tool_analog_input1", 2.5);
  sample->setData("tool_output_voltage", int32_t(24));
  sample->setData("tool_output_current", 0.125);
  sample->setData("tool_temperature", 36.5);
  arm_->read(std::move(sample));
  // Pausing: commands still go out.
  EXPECT_EQ(arm_->write(), "command");

  EXPECT_EQ(arm_->positions(), (vector6d_t{ 0.1, 0.2, 0.3, 0.4, 0.5, 0.6 }));
  EXPECT_EQ(arm_->velocities(), (vector6d_t{ -1, -2, -3, -4, -5, -6 }));
  EXPECT_EQ(arm_->efforts(), vector6d_t{});
  // The expected value is the same product, target_speed_fraction times speed_scaling, computed
  // here so that rounding agrees with the code under test.
  EXPECT_EQ(arm_->scaling(), 0.5 * 0.8);
  // No rotation: the wrench reaches the handle as the robot sent it.
  EXPECT_EQ(arm_->wrench(), (vector6d_t{ 10, 20, 30, 1, 2, 3 }));

  const std::vector<tf2_msgs::TFMessage> poses = tf.waitFor(2);
  ASSERT_EQ(poses.size(), 2u);
  ASSERT_EQ(poses.back().transforms.size(), 1u);
  const geometry_msgs::TransformStamped& pose = poses.back().transforms.front();
  // The stamp is the time given to read, here Arm's default of 12.5 s, and not the clock at the
  // moment of publishing.
  EXPECT_EQ(pose.header.stamp, ros::Time(12.5));
  EXPECT_EQ(pose.transform.translation.x, 1.0);
  EXPECT_EQ(pose.transform.translation.y, 2.0);
  EXPECT_EQ(pose.transform.translation.z, 3.0);

  const std::vector<ur_msgs::IOStates> states = io.waitFor(2);
  ASSERT_EQ(states.size(), 2u);
  // The message holds single precision. Numbers such as 0.25, 4.5 and 36.5 have an exact binary
  // form, so the conversion loses nothing and plain equality works.
  EXPECT_EQ(states.back().analog_in_states[0].state, 0.25f);
  EXPECT_EQ(states.back().analog_in_states[1].state, 4.5f);
  EXPECT_EQ(states.back().analog_out_states[0].state, 0.75f);
  EXPECT_EQ(states.back().analog_out_states[1].state, 9.0f);

  const std::vector<ur_msgs::ToolDataMsg> tools = tool.waitFor(2);
  ASSERT_EQ(tools.size(), 2u);
  EXPECT_EQ(tools.back().tool_mode, 253u);
  // The numbering shifts between sample and message: "tool_analog_input0" appears as analog_input2
  // and "tool_analog_input1" as analog_input3.
  EXPECT_EQ(tools.back().analog_input2, 1.5f);
  EXPECT_EQ(tools.back().analog_input3, 2.5f);
  EXPECT_EQ(tools.back().tool_output_voltage, 24u);
  EXPECT_EQ(tools.back().tool_current, 0.125f);
  EXPECT_EQ(tools.back().tool_temperature, 36.5f);
}

TEST_F(CycleTest, BitFieldsKeepOnlyTheirWidth)
{
  Inbox<ur_msgs::IOStates> io(arm_->privateName("io_states"));
  Inbox<ur_msgs::ToolDataMsg> tool(arm_->privateName("tool_data"));
  // Bits 40, 18, 17, 2 and 0 are set. The field is 18 wide, so bits 40 and 18 must vanish without
  // an error, while 17, 2 and 0 remain.
  arm_->read(sampleWith("actual_digital_input_bits", uint64_t((1ull << 40) | (1ull << 18) | (1ull << 17) | 0b101)));
  arm_->write();
  // Each message goes once the last is out.
  ASSERT_EQ(tool.waitFor(1).size(), 1u);
  const std::vector<ur_msgs::IOStates> inputs = io.waitFor(1);
  ASSERT_EQ(inputs.size(), 1u);
  EXPECT_EQ(bits(inputs.back().digital_in_states), "100000000000000101");

  arm_->read(sampleWith("actual_digital_output_bits", uint64_t(1ull << 17)));
  arm_->write();
  // The tool messages are waited for although nothing in them is checked yet: the third one,
  // checked below, goes out only if the second has left.
  ASSERT_EQ(tool.waitFor(2).size(), 2u);
  const std::vector<ur_msgs::IOStates> outputs = io.waitFor(2);
  ASSERT_EQ(outputs.size(), 2u);
  EXPECT_EQ(bits(outputs.back().digital_out_states), "100000000000000000");

  // "analog_io_types" is taken as its low 4 bits the same way (DataPackage's own test); nothing publishes it.
  arm_->read(sampleWith("tool_analog_input_types", uint32_t(0b110)));
  arm_->write();
  const std::vector<ur_msgs::ToolDataMsg> tools = tool.waitFor(3);
  ASSERT_EQ(tools.size(), 3u);
  // Of 0b110, bit 0 is range2 (0) and bit 1 is range3 (1). The set bit 2 lies beyond the two-bit
  // field and must not show up in either.
  EXPECT_EQ(tools.back().analog_input_range2, 0);
  EXPECT_EQ(tools.back().analog_input_range3, 1);
}

TEST_F(CycleTest, MissingFieldIsNamedAndLeavesEveryFieldAndTheScalingAsTheyWere)
{
  struct Case
  {
    const char* field;
  };
  const std::vector<Case> cases = { { "actual_q" }, { "runtime_state" }, { "tool_analog_input_types" } };
  for (const Case& c : cases)
  {
    restart();
    // 0.3 is neither the initial 0.0 nor the 1.0 of a full sample, so "unchanged" can be told
    // apart from both a reset and a new value.
    arm_->read(sampleWith("speed_scaling", 0.3));
    ASSERT_EQ(arm_->scaling(), 0.3);
    // Called with a name, fullSample leaves that field out.
    auto sample = fullSample(c.field);
    // The case without runtime_state has to stay without it. The others get a paused state, which
    // would make the next sample ramp from 0.01 if it were taken over. The comparison needs
    // std::string, as two char pointers would be compared by address.
    if (c.field != std::string("runtime_state"))
    {
      sample->setData("runtime_state", kPaused);
    }
    sample->setData("target_speed_fraction", 0.5);
    // The incomplete sample carries new values for other fields, so a read that copied some of
    // them before finding the gap would show a velocity of 1 or a halved scaling.
    sample->setData("actual_qd", vector6d_t{ 1, 1, 1, 1, 1, 1 });
    try
    {
      arm_->read(std::move(sample));
      // ADD_FAILURE and not FAIL, so the remaining cases still run.
      ADD_FAILURE() << c.field << ": no exception";
    }
    catch (const std::runtime_error& e)
    {
      EXPECT_EQ(std::string(e.what()),
                std::string("Did not find '") + c.field + "' in data sent from robot. This should not happen!");
    }
    // The sample is taken whole or not at all.
    EXPECT_EQ(arm_->velocities(), vector6d_t{}) << c.field;
    EXPECT_EQ(arm_->scaling(), 0.3) << c.field;
    // Neither paused nor ramping: the next sample's scaling holds at once.
    arm_->read(fullSample());
    EXPECT_EQ(arm_->scaling(), 1.0) << c.field;
  }
}

TEST_F(CycleTest, FieldOfAnotherTypeThrowsBadGet)
{
  // Each value would be plausible by its size, and just its type is wrong. For instance, the
  // voltage 24 is expected as int32_t and comes here as uint32_t.
  const std::vector<std::pair<std::string, kestrel_driver::rtde_interface::DataVariant>> cases = {
    { "runtime_state", int32_t(2) },
    { "actual_q", kestrel_driver::vector6int32_t{} },
    { "actual_digital_input_bits", uint32_t(1) },
    { "tool_output_voltage", uint32_t(24) },
  };
  for (const auto& c : cases)
  {
    // The value is passed as a variant, so the sample keeps the alternative chosen in the table
    // and no conversion hides the mismatch.
    EXPECT_THROW(arm_->read(sampleWith(c.first, c.second)), boost::bad_get) << c.first;
  }
}

TEST_F(CycleTest, WriteSendsOnlyWhilePlayingOrPausingWithTheProgramRunning)
{
  // The two counters are the expected totals for the row. The last two members have defaults, so
  // most rows stand for a restarted controller and a usable sample.
  struct Case
  {
    uint32_t runtime_state;
    bool program_running;
    bool position_controller;
    uint64_t joint_commands;
    uint64_t keepalives;
    bool reset_pending = false;
    bool sample_usable = true;
  };
  // The first rows cross state, program and controller. States 0 and 6 lie outside the named ones
  // and must send nothing, just like stopped, paused and resuming.
  const std::vector<Case> cases = {
    { kPlaying, true, true, 1, 0 },  { kPausing, true, true, 1, 0 },  { kPlaying, true, false, 0, 1 },
    { kPausing, true, false, 0, 1 }, { kPlaying, false, true, 0, 0 }, { kPlaying, false, false, 0, 0 },
    { 0, true, true, 0, 0 },        { kStopped, true, true, 0, 0 },  { kPaused, true, true, 0, 0 },
    { kPaused, true, false, 0, 0 },  { kResuming, true, true, 0, 0 }, { 6, true, true, 0, 0 },
    // A program start that the controllers have not seen yet: their command is stale until the restart.
    { kPlaying, true, true, 0, 1, true }, { kPlaying, true, false, 0, 1, true },
    // A cycle without a usable sample: the controllers worked on stale data.
    { kPlaying, true, true, 0, 1, false, false }, { kPausing, true, true, 0, 1, false, false },
    { kPlaying, false, true, 0, 0, false, false },
  };
  for (const Case& c : cases)
  {
    restart();
    // Taken after restart, because the script belongs to the new Arm. Its counters start at zero,
    // so the totals below are those of the row's single write.
    DriverScript& script = arm_->script;
    if (c.program_running)
    {
      arm_->hw.handleRobotProgramState(true);
      // A restart is granted only after a cycle has seen the program start, so this read is needed
      // before the question below. Rows with a pending reset skip the question and leave the
      // restart open.
      arm_->read(fullSample());
      if (!c.reset_pending)
      {
        EXPECT_TRUE(arm_->hw.shouldResetControllers());
      }
    }
    if (c.position_controller)
    {
      arm_->hw.doSwitch({ controller("position", { kPosition }) }, {});
    }
    arm_->read(sampleWith("runtime_state", c.runtime_state));
    if (!c.sample_usable)
    {
      // The missed sample follows a good one, so the runtime state of the row is still known. The
      // keep-alive in those rows therefore comes from the stale data and not from an unknown
      // state.
      arm_->read(nullptr);
    }
    // Set after doSwitch, which would overwrite the commands with the measured positions. Six
    // different values show that the joints keep their order on the way to the driver.
    arm_->command({ 1, 2, 3, 4, 5, 6.5 });
    arm_->hw.write(ros::Time(1.0), ros::Duration(0.002));
    const std::string row = "state " + std::to_string(c.runtime_state) + ", program " +
                            std::to_string(c.program_running) + ", position " + std::to_string(c.position_controller) +
                            ", reset pending " + std::to_string(c.reset_pending) + ", usable sample " +
                            std::to_string(c.sample_usable);
    EXPECT_EQ(script.joint_commands, c.joint_commands) << row;
    EXPECT_EQ(script.keepalives, c.keepalives) << row;
    if (c.joint_commands > 0)
    {
      EXPECT_EQ(script.last_joint_command, (vector6d_t{ 1, 2, 3, 4, 5, 6.5 })) << row;
    }
  }
}

TEST(PrepareSwitch, FirstSwitchPassesEvenWithoutAProgram)
{
  LogCapture log;
  // No driver and no init are needed: the decision rests on the program state and on whether a
  // switch has been asked for before.
  kestrel_driver::HardwareInterface hw;
  EXPECT_TRUE(hw.prepareSwitch({ controller("position", { kPosition }) }, {}));
  EXPECT_TRUE(log.at(ros::console::levels::Error).empty());
  // Only the first passes so.
  EXPECT_FALSE(hw.prepareSwitch({ controller("position", { kPosition }) }, {}));
}

TEST(PrepareSwitch, LaterSwitchesStartClaimingControllersOnlyWhileTheProgramRuns)
{
  const std::string refusal = "Robot control is currently inactive. Starting controllers that claim resources is "
                              "currently not possible. Not starting controller '";
  struct Case
  {
    const char* name;
    bool program_running;
    std::list<ControllerInfo> start;
    bool accepted;
    std::vector<std::string> errors;
  };
  // Joint states count as a claim here, so even a read-only controller is refused without a
  // program. The two-controller case is deliberately not in alphabetical order, since the errors
  // must follow the list.
  const std::vector<Case> cases = {
    { "one claiming controller", false, { controller("position", { kPosition }) }, false, { refusal + "position'" } },
    { "each refused controller in list order",
      false,
      { controller("b_states", { kJointState }), controller("a_scaled", { kScaledPosition }) },
      false,
      { refusal + "b_states'", refusal + "a_scaled'" } },
    { "a controller without claims next to a claiming one",
      false,
      { controller("free", {}), controller("position", { kPosition }) },
      false,
      { refusal + "position'" } },
    { "only controllers without claims", false, { controller("free", {}) }, true, {} },
    { "a switch that only stops controllers", false, {}, true, {} },
    { "program running",
      true,
      { controller("states", { kJointState }), controller("position", { kPosition }) },
      true,
      {} },
  };
  for (const Case& c : cases)
  {
    kestrel_driver::HardwareInterface hw;
    // Uses up the first switch, which passes in any case. Without it the refusals below would not
    // happen.
    hw.prepareSwitch({}, {});
    hw.handleRobotProgramState(c.program_running);
    LogCapture log;
    // The stop list holds a position controller in each case, which shows that claims of stopped
    // controllers do not lead to a refusal.
    EXPECT_EQ(hw.prepareSwitch(c.start, { controller("stopped", { kPosition }) }), c.accepted) << c.name;
    EXPECT_EQ(log.at(ros::console::levels::Error), c.errors) << c.name;
  }
}

TEST_F(CycleTest, PositionCommandsFollowTheStartedControllersAlone)
{
  struct Case
  {
    const char* name;
    std::list<ControllerInfo> start;
    bool position_controller_running;
  };
  const std::vector<Case> cases = {
    { "plain position", { controller("p", { kPosition }) }, true },
    { "scaled position", { controller("s", { kScaledPosition }) }, true },
    { "position among other claims", { controller("s", { kJointState, kPosition }) }, true },
    { "states and position controllers", { controller("js", { kJointState }), controller("p", { kPosition }) }, true },
    { "joint states only, the position controller still running", { controller("js", { kJointState }) }, false },
    { "stop only", {}, false },
    { "names compare exactly", { controller("p", { "hardware_interface::positionJointInterface" }) }, false },
    { "no claims", { controller("free", {}) }, false },
  };
  for (const Case& c : cases)
  {
    restart();
    arm_->takeControl();
    // A second position controller, so that two are running before the switch under test.
    arm_->hw.doSwitch({ controller("p", { kPosition }) }, {});
    // Both running position controllers are stopped here, so the outcome depends on c.start alone.
    // The robot still plays and the program still runs, hence a keep-alive and not silence when no
    // position controller is left.
    arm_->hw.doSwitch(c.start, { controller("position", { kPosition }), controller("p", { kPosition }) });
    EXPECT_EQ(arm_->write(), c.position_controller_running ? "command" : "keep-alive") << c.name;
  }
}

TEST_F(CycleTest, SampleWithAValueTheNodeCannotUseCountsAsMissing)
{
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case
  {
    const char* field;
    kestrel_driver::rtde_interface::DataVariant value;
    const char* shown;  // the value as the ERROR shows it
  };
  // Some values are finite and still unusable. The square of 1e200 or 1e300 passes the largest
  // double, about 1.8e308, so the vector's length becomes "inf", and that is what the error shows.
  // 1e39 and -4e38 lie beyond single precision, about 3.4e38, and are shown as they came.
  const std::vector<Case> cases = {
    { "actual_q", vector6d_t{ 0, 0, nan, 0, 0, 0 }, "nan" },
    { "actual_q", vector6d_t{ 0, 0, 0, 0, 0, -inf }, "-inf" },
    { "actual_qd", vector6d_t{ inf, 0, 0, 0, 0, 0 }, "inf" },
    { "speed_scaling", nan, "nan" },
    { "speed_scaling", inf, "inf" },
    { "target_speed_fraction", nan, "nan" },
    { "actual_TCP_pose", vector6d_t{ nan, 0, 0, 0, 0, 0 }, "nan" },
    // Too long to become a rotation: its length overflows.
    { "actual_TCP_pose", vector6d_t{ 0, 0, 0, 1e200, 0, 0 }, "inf" },
    { "actual_TCP_force", vector6d_t{ 0, 0, 0, 0, nan, 0 }, "nan" },
    { "actual_TCP_force", vector6d_t{ 1e300, 1e300, 0, 0, 0, 0 }, "inf" },
    { "tool_analog_input1", inf, "inf" },
    // Published in single precision.
    { "tool_temperature", 1e39, "1e+39" },
    { "tool_analog_input0", -4e38, "-4e+38" },
    { "standard_analog_input0", -1e300, "-1e+300" },
  };
  for (const Case& c : cases)
  {
    restart();
    // Made anew for each case, after restart, because /tf is global and its messages are counted
    // from here.
    Inbox<tf2_msgs::TFMessage> tf("/tf");
    arm_->takeControl();
    ASSERT_EQ(tf.waitFor(1).size(), 1u) << c.field;
    // Gives the handles positions that differ from the zeros of a full sample, so a bad sample
    // that was copied after all would show.
    arm_->read(sampleWith("actual_q", vector6d_t{ 0.1, 0.2, 0.3, 0.4, 0.5, 0.6 }));
    EXPECT_EQ(arm_->write(), "command") << c.field;
    ASSERT_EQ(tf.waitFor(2).size(), 2u) << c.field;
    LogCapture log;
    for (int i = 0; i < 3; ++i)
    {
      auto bad = fullSample();
      bad->setData(c.field, c.value);
      // If the state of the bad sample were taken over, the robot would count as paused and write
      // would send nothing. The keep-alive shows that the earlier playing state holds.
      bad->setData("runtime_state", kPaused);
      // The stamp of 20.0 marks the bad cycles, so that their pose could be told from those at
      // 12.5 and 30.0.
      arm_->read(std::move(bad), ros::Time(20.0));
      // Still playing, but no new target.
      EXPECT_EQ(arm_->write(), "keep-alive") << c.field;
    }
    EXPECT_EQ(arm_->positions(), (vector6d_t{ 0.1, 0.2, 0.3, 0.4, 0.5, 0.6 })) << c.field;
    EXPECT_EQ(arm_->scaling(), 0.0) << c.field;
    // Three bad cycles give a single error. It names the field and the value from the first of
    // them.
    EXPECT_EQ(log.at(ros::console::levels::Error),
              std::vector<std::string>{ std::string("A sample from the robot holds ") + c.shown + " in '" + c.field +
                                        "': such samples are not used, no new joint targets go out and the scaled "
                                        "controllers stand still until they are usable again" })
        << c.field;

    arm_->read(fullSample(), ros::Time(30.0));
    EXPECT_EQ(arm_->write(), "command") << c.field;
    // Zeros are the full sample's own positions, so this shows that the first usable sample is
    // taken over in its own cycle.
    EXPECT_EQ(arm_->positions(), vector6d_t{}) << c.field;
    // The pose of the unusable samples never went out: the next is the usable one's.
    const std::vector<tf2_msgs::TFMessage> poses = tf.waitFor(3);
    ASSERT_EQ(poses.size(), 3u) << c.field;
    EXPECT_EQ(poses.back().transforms.front().header.stamp, ros::Time(30.0)) << c.field;
    EXPECT_EQ(log.at(ros::console::levels::Info),
              std::vector<std::string>{ "Samples from the robot are usable again after 3 unusable ones" })
        << c.field;
  }
}

TEST_F(CycleTest, FiniteSpeedsOutsideZeroToOneAreClamped)
{
  struct Case
  {
    double speed_scaling;
    double slider;
    double combined;
  };
  // Each factor is limited before the two are multiplied. With 1e10 and 0.5 that gives 1.0 x 0.5 =
  // 0.5, whereas limiting the product of 5e9 would give 1.0. Likewise 0.5 and 7.0 give 0.5 and not
  // 1.0. The last row is in range and passes unchanged.
  const std::vector<Case> cases = {
    { 1e308, 1.0, 1.0 }, { 1e10, 0.5, 0.5 }, { -3.0, 1.0, 0.0 }, { 0.5, 7.0, 0.5 },
    { 1.0, -1e-9, 0.0 }, { 0.25, 0.5, 0.125 },
  };
  for (const Case& c : cases)
  {
    restart();
    arm_->takeControl();
    auto sample = fullSample();
    sample->setData("speed_scaling", c.speed_scaling);
    sample->setData("target_speed_fraction", c.slider);
    arm_->read(std::move(sample));
    // A finite speed out of range does not make the sample unusable: the command still goes out,
    // unlike with nan or infinity.
    EXPECT_EQ(arm_->write(), "command") << c.speed_scaling << " x " << c.slider;
    EXPECT_EQ(arm_->scaling(), c.combined) << c.speed_scaling << " x " << c.slider;
    EXPECT_GE(arm_->scaling(), 0.0);
    EXPECT_LE(arm_->scaling(), 1.0);
  }
}

TEST_F(CycleTest, CommandThatNoFrameCarriesBecomesAKeepaliveWithOneError)
{
  arm_->takeControl();
  // takeControl has already sent one command, so the test counts from here.
  const uint64_t commands = arm_->script.joint_commands;
  const uint64_t keepalives = arm_->script.keepalives;
  LogCapture log;
  // Four ways not to fit: far too large, not a number, just beyond the negative end, and infinite.
  // The limit is 2147.483647, so -2147.484 misses it by less than a thousandth.
  const std::vector<double> unsendable = { 1e4, std::nan(""), -2147.484, std::numeric_limits<double>::infinity() };
  for (const double value : unsendable)
  {
    arm_->command({ 0, 0, 0, value, 0, 0 });
    // Written without a read in between: the last sample still counts as fresh, so the command
    // alone causes the keep-alive.
    arm_->hw.write(ros::Time(1.0), ros::Duration(0.002));
  }
  EXPECT_EQ(arm_->script.joint_commands - commands, 0u);
  EXPECT_EQ(arm_->script.keepalives - keepalives, unsendable.size());
  // One error for the whole run, with the value that began it. The nan and the infinity that
  // follow add none.
  EXPECT_EQ(log.at(ros::console::levels::Error),
            std::vector<std::string>{ "The command 10000 for joint 'j4' does not fit a command frame: the robot gets "
                                      "keep-alives instead until the commands fit again" });

  // 2147.483 lies just inside the limit, the counterpart of -2147.484 above.
  arm_->command({ 0, 0, 0, 2147.483, 0, 0 });
  arm_->hw.write(ros::Time(1.0), ros::Duration(0.002));
  EXPECT_EQ(arm_->script.joint_commands - commands, 1u);
  EXPECT_EQ(log.at(ros::console::levels::Info),
            std::vector<std::string>{
                "Joint commands fit a command frame again after 4 cycles that sent a keep-alive instead" });
  // The same limit is visible to the scaled controllers through the robot status.
  EXPECT_EQ(arm_->status().getCommandLimit(), 2147.483647);
}

TEST_F(CycleTest, PositionCommandsFollowEveryRunningControllerWhateverTheOrder)
{
  using Switch = std::pair<std::list<ControllerInfo>, std::list<ControllerInfo>>;  // start, stop
  const ControllerInfo scaled = controller("scaled", { kScaledPosition });
  const ControllerInfo plain = controller("plain", { kPosition });
  const ControllerInfo scaling = controller("speed_scaling", {});
  const ControllerInfo states = controller("states", { kJointState });
  struct Case
  {
    const char* name;
    std::vector<Switch> switches;
    bool position_controller_running;
  };
  // What counts is the set of controllers left running, not the last switch. Stopping "scaled"
  // while "plain" runs keeps commands flowing. A controller named in both lists of one switch must
  // end up running, so stops have to take effect before starts.
  const std::vector<Case> cases = {
    { "a later start of state controllers alone", { { { scaled }, {} }, { { scaling }, {} }, { { states }, {} } },
      true },
    { "stopping one of two position controllers", { { { scaled }, {} }, { { plain }, {} }, { {}, { scaled } } },
      true },
    { "stopping both", { { { scaled, plain }, {} }, { {}, { plain } }, { { states }, { scaled } } }, false },
    { "a swap in one switch", { { { plain }, {} }, { { scaled }, { plain } } }, true },
    { "a state controller stopped", { { { scaled, states }, {} }, { {}, { states } } }, true },
    { "restarting a position controller", { { { scaled }, {} }, { { scaled }, { scaled } } }, true },
    { "state controllers only", { { { states, scaling }, {} } }, false },
  };
  for (const Case& c : cases)
  {
    restart();
    arm_->takeControl();
    // Removes the controller that takeControl started. Otherwise it would keep commands flowing in
    // the cases that expect none.
    arm_->hw.doSwitch({}, { controller("position", { kPosition }) });
    for (const Switch& s : c.switches)
    {
      arm_->hw.doSwitch(s.first, s.second);
    }
    EXPECT_EQ(arm_->write(), c.position_controller_running ? "command" : "keep-alive") << c.name;
  }
}

TEST_F(CycleTest, TheFramesCarryWhatTheRunningControllersCommand)
{
  using Switch = std::pair<std::list<ControllerInfo>, std::list<ControllerInfo>>;  // start, stop
  const ControllerInfo position = controller("position", { kPosition });
  const ControllerInfo velocity = controller("velocity", { kVelocity });
  const ControllerInfo scaled_velocity = controller("scaled_velocity", { kScaledVelocity });
  const ControllerInfo states = controller("states", { kJointState });
  struct Case
  {
    const char* name;
    std::vector<Switch> switches;
    const char* sent;
  };
  // In the last case one velocity controller stops while another on joint_6 goes on. The velocity
  // mode has to last until the last of its controllers is gone.
  const std::vector<Case> cases = {
    { "a velocity controller", { { { velocity }, { position } } }, "velocities" },
    { "a scaled velocity controller", { { { scaled_velocity }, { position } } }, "velocities" },
    { "velocity, then back to position", { { { velocity }, { position } }, { { position }, { velocity } } },
      "command" },
    { "the velocity controller stopped", { { { velocity }, { position } }, { {}, { velocity } } }, "keep-alive" },
    { "one of two velocity controllers stopped",
      { { { velocity, controller("wrist", { kVelocity }, "joint_6") }, { position } }, { { states }, { velocity } } },
      "velocities" },
  };
  for (const Case& c : cases)
  {
    restart();
    arm_->takeControl();
    for (const Switch& s : c.switches)
    {
      arm_->hw.doSwitch(s.first, s.second);
    }
    // Both kinds of command are filled in for each case, so what is sent depends on the running
    // controllers and not on which values are set. This comes after the switches, which reset the
    // commands.
    arm_->command({ 0.1, 0, 0, 0, 0, 0 });
    arm_->commandVelocities({ 0.5, 0, 0, 0, 0, -0.25 });
    EXPECT_EQ(arm_->write(), c.sent) << c.name;
    if (std::string(c.sent) == "velocities")
    {
      // The whole vector is compared, including joints that no controller in the case claims.
      EXPECT_EQ(arm_->script.last_velocity_command, (vector6d_t{ 0.5, 0, 0, 0, 0, -0.25 })) << c.name;
    }
  }
}

TEST(CheckForConflict, PositionAndVelocityControllersNeverRunTogether)
{
  const std::string both = ") cannot run together: the robot follows either positions or velocities. Stop one of "
                           "them in the same switch.";
  struct Case
  {
    const char* name;
    std::list<ControllerInfo> running;
    bool conflict;
    std::vector<std::string> errors;
  };
  // The joints do not matter: a conflict arises even between joint_1 and joint_6. In the second
  // case the velocity controller is listed first, yet the message names the position controller
  // first. A controller that claims both kinds conflicts with itself.
  const std::vector<Case> cases = {
    { "position and velocity on the same joint",
      { controller("traj", { kScaledPosition }), controller("jog", { kVelocity }) },
      true,
      { "The controllers 'traj' (joint positions) and 'jog' (joint velocities" + both } },
    { "position and velocity on other joints",
      { controller("jog", { kScaledVelocity }, "joint_6"), controller("hold", { kPosition }, "joint_1") },
      true,
      { "The controllers 'hold' (joint positions) and 'jog' (joint velocities" + both } },
    { "one controller claiming both",
      { controller("mixed", { kPosition, kVelocity }) },
      true,
      { "The controller 'mixed' commands joint positions and velocities: the robot follows either positions or "
        "velocities." } },
    { "two velocity controllers on other joints",
      { controller("a", { kVelocity }, "joint_1"), controller("b", { kScaledVelocity }, "joint_2"),
        controller("speed_scaling", {}) },
      false,
      {} },
    { "velocity alone", { controller("jog", { kVelocity }) }, false, {} },
  };
  for (const Case& c : cases)
  {
    kestrel_driver::HardwareInterface hw;
    LogCapture log;
    // True means a conflict, so the switch must not go ahead. The list holds the controllers that
    // would be running together, and no driver is needed for the check.
    EXPECT_EQ(hw.checkForConflict(c.running), c.conflict) << c.name;
    EXPECT_EQ(log.at(ros::console::levels::Error), c.errors) << c.name;
  }
}

TEST_F(CycleTest, ANewControllerStartsFromTheMeasuredPositionsOrFromStandstill)
{
  arm_->takeControl();
  arm_->read(sampleWith("actual_q", vector6d_t{ 0.1, 0.2, 0.3, 0.4, 0.5, 0.6 }));
  // Leaves old velocities behind before any velocity controller runs. Without a reset in doSwitch
  // the arm would start moving at 1 rad/s on the next write.
  arm_->commandVelocities({ 1, 1, 1, 1, 1, 1 });
  arm_->hw.doSwitch({ controller("velocity", { kScaledVelocity }) }, { controller("position", { kPosition }) });
  EXPECT_EQ(arm_->velocityCommands(), vector6d_t{});
  // Nothing has commanded a velocity since the switch, so this frame carries just what doSwitch
  // left: standstill.
  EXPECT_EQ(arm_->write(), "velocities");
  EXPECT_EQ(arm_->script.last_velocity_command, vector6d_t{});

  arm_->read(sampleWith("actual_q", vector6d_t{ 0.2, 0.3, 0.4, 0.5, 0.6, 0.7 }));
  // Stale position commands, far from the measured ones. If they outlived the switch, the next
  // frame would ask for a jump to 5 on each joint.
  arm_->command({ 5, 5, 5, 5, 5, 5 });
  arm_->hw.doSwitch({ controller("position", { kPosition }) }, { controller("velocity", { kScaledVelocity }) });
  EXPECT_EQ(arm_->write(), "command");
  // These are the positions of the latest read and not those from before the velocity controller
  // ran, so the arm holds where it is now.
  EXPECT_EQ(arm_->script.last_joint_command, (vector6d_t{ 0.2, 0.3, 0.4, 0.5, 0.6, 0.7 }));
}

TEST_F(CycleTest, VelocityFaultsSendAKeepaliveOrNothing)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::string limit = " is not a number within the joint speed limit of 2 rad/s: the robot gets keep-alives "
                            "instead and brakes until the commands are within it again";
  // The fault is applied once and stays in force over several writes. An empty error list means
  // that the state is normal operation and is not to be logged.
  struct Case
  {
    const char* name;
    std::function<void(Arm&)> fault;
    const char* sent;
    std::vector<std::string> errors;
  };
  // Faults in the command or the sample give keep-alives, while a stopped program or a paused
  // robot gives silence. In the last case the program ends and starts again without a read, so a
  // restart is still owed to the controllers.
  const std::vector<Case> cases = {
    { "not a number", [&](Arm& a) { a.commandVelocities({ 0, nan, 0, 0, 0, 0 }); }, "keep-alive",
      { "The velocity command nan rad/s for joint 'j2'" + limit } },
    { "infinite", [&](Arm& a) { a.commandVelocities({ 0, 0, 0, 0, 0, -inf }); }, "keep-alive",
      { "The velocity command -inf rad/s for joint 'j6'" + limit } },
    { "beyond the limit", [&](Arm& a) { a.commandVelocities({ 0, 0, 2.5, 0, 0, 0 }); }, "keep-alive",
      { "The velocity command 2.5 rad/s for joint 'j3'" + limit } },
    { "no fresh sample", [](Arm& a) { a.read(nullptr); }, "keep-alive",
      { "Could not get fresh data package from robot" } },
    { "a sample the node cannot use", [&](Arm& a) { a.read(sampleWith("actual_qd", vector6d_t{ nan, 0, 0, 0, 0, 0 })); },
      "keep-alive",
      { "A sample from the robot holds nan in 'actual_qd': such samples are not used, no new joint targets go out and "
        "the scaled controllers stand still until they are usable again" } },
    { "the program stopped", [](Arm& a) { a.hw.handleRobotProgramState(false); }, "nothing", {} },
    { "the robot paused", [](Arm& a) { a.read(sampleWith("runtime_state", kPaused)); }, "nothing", {} },
    { "a program start that the controllers have not seen",
      [](Arm& a) {
        a.hw.handleRobotProgramState(false);
        a.hw.handleRobotProgramState(true);
      },
      "keep-alive", {} },
  };
  for (const Case& c : cases)
  {
    restart();
    arm_->takeControl();
    arm_->hw.doSwitch({ controller("velocity", { kVelocity }) }, { controller("position", { kPosition }) });
    arm_->commandVelocities({ 0.5, 0, 0, 0, 0, 0 });
    // Shows that velocities really flow before the fault. It also leaves 0.5 as the last frame,
    // against which the end of the case compares.
    ASSERT_EQ(arm_->write(), "velocities") << c.name;
    arm_->read(fullSample());
    LogCapture log;
    c.fault(*arm_);
    // Three writes without a new read: the fault has to keep its effect, yet be logged no more
    // than once.
    for (int i = 0; i < 3; ++i)
    {
      EXPECT_EQ(arm_->write(), c.sent) << c.name;
    }
    EXPECT_EQ(log.at(ros::console::levels::Error), c.errors) << c.name;
    // Still the frame from before the fault, so no faulty, shortened or zeroed velocity frame has
    // gone out in its place.
    EXPECT_EQ(arm_->script.last_velocity_command, (vector6d_t{ 0.5, 0, 0, 0, 0, 0 })) << c.name;
  }
}

TEST_F(CycleTest, AfterAStopAndARestartTheVelocityCommandIsZero)
{
  arm_->takeControl();
  arm_->hw.doSwitch({ controller("velocity", { kVelocity }) }, { controller("position", { kPosition }) });
  arm_->commandVelocities({ 0.5, 0, 0, 0, 0, 0.3 });
  ASSERT_EQ(arm_->write(), "velocities");
  arm_->hw.handleRobotProgramState(false);
  arm_->read(fullSample());
  // The end of a program does not restart the controllers. That waits for the next start.
  EXPECT_FALSE(arm_->hw.shouldResetControllers());
  EXPECT_EQ(arm_->write(), "nothing");
  arm_->hw.handleRobotProgramState(true);
  arm_->read(fullSample());
  EXPECT_EQ(arm_->write(), "keep-alive") << "the controllers have not restarted yet";
  arm_->read(fullSample());
  EXPECT_TRUE(arm_->hw.shouldResetControllers());
  // No doSwitch has happened since 0.5 and 0.3 were commanded, so the zeros come from the stop and
  // restart alone.
  EXPECT_EQ(arm_->velocityCommands(), vector6d_t{});
  // The velocity controller has counted as running all along, so velocity frames return without
  // another switch, at zero speed.
  EXPECT_EQ(arm_->write(), "velocities");
  EXPECT_EQ(arm_->script.last_velocity_command, vector6d_t{});
}

TEST_F(CycleTest, ReadTellsTheRobotStatusWhatTheDriverSaw)
{
  using kestrel_controllers::RobotStopCause;
  arm_->takeControl();
  arm_->read(fullSample());
  EXPECT_EQ(arm_->status().getStopCause(), RobotStopCause::NONE);

  // "hand_back_control" takes effect in the next cycle, before the controllers' update.
  std_srvs::Trigger hand_back;
  // The call blocks the test thread, so it needs the spinner started in main, whose threads serve
  // the request.
  ASSERT_TRUE(ros::service::call(arm_->privateName("hand_back_control"), hand_back));
  EXPECT_EQ(arm_->script.sends, std::vector<std::string>{ "handBackControl" });
  // The driver has the request already, but the status changes in read alone, so controllers see
  // one consistent state for a whole cycle.
  EXPECT_EQ(arm_->status().getStopCause(), RobotStopCause::NONE);
  arm_->read(fullSample());
  EXPECT_EQ(arm_->status().getStopCause(), RobotStopCause::CONTROL_HANDED_BACK);

  arm_->script.robot_unreachable = true;
  arm_->read(fullSample());
  // The newer cause replaces the earlier hand-back.
  EXPECT_EQ(arm_->status().getStopCause(), RobotStopCause::ROBOT_CONNECTION_LOST);
}

TEST_F(CycleTest, AStartedProgramCountsAsRunningOnlyAfterTheControllersRestarted)
{
  arm_->hw.handleRobotProgramState(true);
  arm_->read(fullSample());
  // Reported as started and seen by a read, but the restart has not been taken yet, so the status
  // stays at not running.
  EXPECT_FALSE(arm_->status().isProgramRunning());

  // Taking the restart does not change the status by itself. It is the following read that shows
  // the program as running.
  EXPECT_TRUE(arm_->hw.shouldResetControllers());
  arm_->read(fullSample());
  EXPECT_TRUE(arm_->status().isProgramRunning());
}

TEST_F(CycleTest, AProgramThatEndsAndStartsAgainBetweenTwoCyclesIsSeenStoppedBeforeTheControllersRestart)
{
  using kestrel_controllers::RobotStopCause;
  arm_->hw.handleRobotProgramState(true);
  arm_->read(fullSample());
  EXPECT_TRUE(arm_->hw.shouldResetControllers());
  arm_->read(fullSample());
  ASSERT_TRUE(arm_->status().isProgramRunning());
  // A restart is handed out once per start: the call above took it, so this one gets false.
  EXPECT_FALSE(arm_->hw.shouldResetControllers());

  // A reconnection drops the program and sends it again; the new one connects before the next cycle, which
  // clears the driver's record of the end.
  arm_->script.program_stop = kestrel_driver::ProgramStop::ROBOT_LOST;
  // The cause is set in the script before the end is reported and cleared before the new start. It
  // has to be picked up when the end is reported, as a read that asked the driver later would find
  // NONE.
  arm_->hw.handleRobotProgramState(false);
  arm_->script.program_stop = kestrel_driver::ProgramStop::NONE;
  arm_->hw.handleRobotProgramState(true);

  // The controllers' update of this cycle ends a goal naming the cause; a restart now would come before it.
  arm_->read(fullSample());
  EXPECT_EQ(arm_->status().getStopCause(), RobotStopCause::ROBOT_CONNECTION_LOST);
  EXPECT_FALSE(arm_->hw.shouldResetControllers());
  // The cycle after the one that showed the stop. Only now may the controllers restart, and the
  // status counts as running one read later still.
  arm_->read(fullSample());
  EXPECT_FALSE(arm_->status().isProgramRunning());
  EXPECT_TRUE(arm_->hw.shouldResetControllers());
  arm_->read(fullSample());
  EXPECT_TRUE(arm_->status().isProgramRunning());
}

TEST_F(CycleTest, AProgramStartReportedAfterACycleSawTheProgramRunningRestartsNoControllerInThatCycle)
{
  arm_->hw.handleRobotProgramState(true);
  arm_->read(fullSample());
  EXPECT_TRUE(arm_->hw.shouldResetControllers());
  arm_->read(fullSample());
  ASSERT_TRUE(arm_->status().isProgramRunning());

  // End and start land between this cycle's read and its controller update.
  arm_->hw.handleRobotProgramState(false);
  arm_->hw.handleRobotProgramState(true);
  // The last read showed the program running. A restart granted now would come before the
  // controllers had seen any stop, so a goal in progress would not end with a cause.
  EXPECT_FALSE(arm_->hw.shouldResetControllers());
  arm_->read(fullSample());
  EXPECT_FALSE(arm_->status().isProgramRunning());
  // This read is the one that shows the stop, so the controllers' update of this cycle comes first
  // and the restart waits for the next read.
  EXPECT_FALSE(arm_->hw.shouldResetControllers());
  arm_->read(fullSample());
  EXPECT_TRUE(arm_->hw.shouldResetControllers());
}

int main(int argc, char** argv)
{
  ::testing::InitGoogleTest(&argc, argv);
  // Has to come before the first node handle. InitGoogleTest runs earlier and takes its own flags
  // out of argv.
  ros::init(argc, argv, "hardware_interface_cycle_test");
  // Started here rather than by the first node handle, which would shut the node down again with the last one.
  ros::start();
  // Two threads handle callbacks in the background while the test thread blocks in waitFor or in a
  // service call. Without them neither messages nor service requests would be processed.
  ros::AsyncSpinner spinner(2);
  spinner.start();
  return RUN_ALL_TESTS();
}
