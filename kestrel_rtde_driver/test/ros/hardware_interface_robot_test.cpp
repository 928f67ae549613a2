// The hardware interface on the driver library, connected to the simulated robot, under a ROS master: what init
// registers and opens, what the samples and the publishers carry, and what the services and the script topic make
// arrive at the robot.
#include "inbox.h"

#include <kestrel_rtde_driver/ros/hardware_interface.h>

#include <gtest/gtest.h>
#include <kestrel_robot_sim/launcher/simulated_robot.h>
#include <ros/package.h>
#include <ros/ros.h>
#include <std_msgs/String.h>

#include <cmath>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

using kestrel_driver::vector6d_t;
using kestrel_robot_sim::launcher::SimulatedRobot;

namespace
{
// Used both as the joint parameter and as the expected resource list. Resources come back in
// alphabetical order, so these names have to stay sorted.
const std::vector<std::string> kJoints = { "joint_1", "joint_2", "joint_3", "joint_4", "joint_5", "joint_6" };
const std::string kNs = "/robot_test";
const std::string kPrivateNs = kNs + "/kestrel_hardware_interface";

// One robot and one interface serve the whole suite, so outputs, slider and recorded scripts carry
// over from test to test. Nothing reads or writes in the background: a test has to run cycles
// itself to see a change.
class RobotTest : public ::testing::Test
{
protected:
  // The order matters: the robot supplies the address parameter, init reads the parameters, and
  // the inbox subscribes to a topic that init opens.
  static void SetUpTestSuite()
  {
    robot_ = new SimulatedRobot("127.0.7.2");
    const std::string resources = ros::package::getPath("kestrel_rtde_driver") + "/resources/";
    ros::NodeHandle root_nh(kNs);
    ros::NodeHandle robot_hw_nh(kPrivateNs);
    robot_hw_nh.setParam("robot_ip", robot_->address());
    robot_hw_nh.setParam("script_file", resources + "ros_control.script");
    robot_hw_nh.setParam("output_recipe_file", resources + "rtde_output_recipe.txt");
    robot_hw_nh.setParam("input_recipe_file", resources + "rtde_input_recipe.txt");
    robot_hw_nh.setParam("use_tool_communication", false);
    root_nh.setParam("hardware_interface/joints", kJoints);
    hw_ = new kestrel_driver::HardwareInterface;
    // The result is kept rather than asserted here, so that SetUp can fail each test that depends
    // on it.
    initialized_ = hw_->init(root_nh, robot_hw_nh);
    io_ = new Inbox<ur_msgs::IOStates>(kPrivateNs + "/io_states");
  }

  static void TearDownTestSuite()
  {
    // Reverse order of creation, so that the interface is gone before the robot it is connected
    // to.
    delete io_;
    delete hw_;
    delete robot_;
  }

  void SetUp() override
  {
    // A failed assertion here skips the test body, which would otherwise work on an interface that
    // never came up.
    ASSERT_TRUE(robot_->ready()) << "see " << robot_->logPath();
    ASSERT_TRUE(initialized_);
  }

  /// Runs cycles (read, then write) until done() holds; false when it still does not after `cycles` cycles.
  static bool cycleUntil(const std::function<bool()>& done, int cycles = 1500)
  {
    // The limit counts cycles, not time: at the nominal 2 ms, 1500 cycles are about 3 s. The
    // condition is checked after a full cycle, so at least one runs even if it already holds.
    // Passing a condition that is never true runs a fixed number of cycles.
    for (int i = 0; i < cycles; ++i)
    {
      hw_->read(ros::Time::now(), ros::Duration(0.002));
      hw_->write(ros::Time::now(), ros::Duration(0.002));
      if (done())
      {
        return true;
      }
    }
    return false;
  }

  // Blocks until the handler, on a spinner thread, has answered; no cycle runs meanwhile, so the
  // effect on the robot shows only in later cycles. A failed call is an expectation, since a
  // function that returns a value cannot use the fatal assertions.
  template <typename Service>
  static Service call(const std::string& name, const typename Service::Request& request)
  {
    Service service;
    service.request = request;
    EXPECT_TRUE(ros::service::call(kPrivateNs + "/" + name, service)) << name;
    return service;
  }

  /// The newest "io_states" message, as the cycles so far have published them.
  static ur_msgs::IOStates io()
  {
    ur_msgs::IOStates msg;
    io_->last(msg);
    return msg;
  }
  /// The newest digital output bits and analog output values that "io_states" carries; all off before the first.
  static bool digitalOut(const size_t pin)
  {
    const ur_msgs::IOStates msg = io();
    // The size check covers the time before the first message, when the list is empty, and reads
    // as off.
    return pin < msg.digital_out_states.size() && msg.digital_out_states[pin].state;
  }
  static double analogOut(const size_t pin)
  {
    const ur_msgs::IOStates msg = io();
    // NaN stands for a missing value: every closeness test against it is false, so a waiting loop
    // goes on instead of accepting it.
    return pin < msg.analog_out_states.size() ? msg.analog_out_states[pin].state : std::nan("");
  }

  /// The speed scaling that the controllers see.
  static double scaling()
  {
    // The handle gives a pointer to the live value, so each call reads what the latest cycle left
    // there.
    return *hw_->get<kestrel_controllers::SpeedScalingInterface>()->getHandle("speed_scaling_factor").getScalingFactor();
  }

  static SimulatedRobot* robot_;
  static kestrel_driver::HardwareInterface* hw_;
  static Inbox<ur_msgs::IOStates>* io_;
  static bool initialized_;
};

// Static members need a definition outside the class. They stay null until the suite is set up,
// and deleting a null pointer does nothing.
SimulatedRobot* RobotTest::robot_ = nullptr;
kestrel_driver::HardwareInterface* RobotTest::hw_ = nullptr;
Inbox<ur_msgs::IOStates>* RobotTest::io_ = nullptr;
bool RobotTest::initialized_ = false;

/// A controller's claims on one interface: what a controller would claim by taking the handles of those names.
template <typename Interface>
hardware_interface::ControllerInfo claiming(const std::string& name, Interface& interface,
                                            const std::vector<std::string>& handles)
{
  // Taking a handle records a claim on interfaces that claim. Claims left by earlier getHandle
  // calls in a test are dropped first, so that the result holds just the listed names.
  interface.clearClaims();
  for (const std::string& handle : handles)
  {
    interface.getHandle(handle);
  }
  hardware_interface::ControllerInfo info;
  info.name = name;
  // Claims are filed under the demangled type name of the interface, the same form in which the
  // interfaces are registered and listed.
  info.claimed_resources.emplace_back(hardware_interface::internal::demangledTypeName<Interface>(),
                                      interface.getClaims());
  // Cleared again, so these claims do not linger in the shared interface.
  interface.clearClaims();
  return info;
}

bool isAdvertised(const std::string& topic)
{
  ros::master::V_TopicInfo topics;
  ros::master::getTopics(topics);
  return std::any_of(topics.begin(), topics.end(), [&](const ros::master::TopicInfo& t) { return t.name == topic; });
}
}  // namespace

TEST_F(RobotTest, InitRegistersEveryInterfaceAndOpensEveryEndpoint)
{
  EXPECT_EQ(hw_->getControlFrequency(), 500u);
  // Asked twice on purpose: a repeated query must give the same answer.
  EXPECT_EQ(hw_->getControlFrequency(), 500u);
  const std::vector<std::string> interfaces = {
    "hardware_interface::ForceTorqueSensorInterface", "hardware_interface::JointStateInterface",
    "hardware_interface::PositionJointInterface", "hardware_interface::VelocityJointInterface",
    "kestrel_controllers::ScaledPositionJointInterface", "kestrel_controllers::ScaledVelocityJointInterface",
    "kestrel_controllers::SpeedScalingInterface"
  };
  // Sorted so that the comparison does not depend on the order of registration; the expected list
  // above is written in that sorted order.
  std::vector<std::string> names = hw_->getNames();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, interfaces);
  for (const char* joint_interface :
       { "hardware_interface::JointStateInterface", "hardware_interface::PositionJointInterface",
         "hardware_interface::VelocityJointInterface", "kestrel_controllers::ScaledPositionJointInterface",
         "kestrel_controllers::ScaledVelocityJointInterface" })
  {
    EXPECT_EQ(hw_->getInterfaceResources(joint_interface), kJoints) << joint_interface;
  }
  EXPECT_EQ(hw_->getInterfaceResources("kestrel_controllers::SpeedScalingInterface"),
            std::vector<std::string>{ "speed_scaling_factor" });
  EXPECT_EQ(hw_->getInterfaceResources("hardware_interface::ForceTorqueSensorInterface"),
            std::vector<std::string>{ "wrench" });

  for (const std::string& topic : { std::string("/tf"), kPrivateNs + "/io_states", kPrivateNs + "/tool_data",
                                    kPrivateNs + "/robot_program_running" })
  {
    EXPECT_TRUE(isAdvertised(topic)) << topic;
  }
  for (const char* service : { "set_speed_slider", "set_io", "hand_back_control" })
  {
    // The false keeps the check from printing why a service is not available; the expectation
    // names it instead.
    EXPECT_TRUE(ros::service::exists(kPrivateNs + "/" + service, false)) << service;
  }
  ros::Publisher script = ros::NodeHandle().advertise<std_msgs::String>(kPrivateNs + "/script_command", 1);
  // A subscription is not in the list of published topics, so it is proved from the other side: a
  // publisher on the topic must come to see a subscriber.
  EXPECT_TRUE(cycleUntil([&] { return script.getNumSubscribers() > 0; }, 2500));
}

TEST_F(RobotTest, HandlesReachTheSameStorage)
{
  auto& pj_interface = *hw_->get<hardware_interface::PositionJointInterface>();
  auto& spj_interface = *hw_->get<kestrel_controllers::ScaledPositionJointInterface>();
  auto& speedsc_interface = *hw_->get<kestrel_controllers::SpeedScalingInterface>();
  // Set through one interface and read through the other with no cycle in between, so the value
  // can only have come from shared storage. 0.75 and -0.5 are exact in binary, which allows the
  // strict comparison.
  pj_interface.getHandle("joint_3").setCommand(0.75);
  EXPECT_EQ(spj_interface.getHandle("joint_3").getCommand(), 0.75);
  spj_interface.getHandle("joint_4").setCommand(-0.5);
  EXPECT_EQ(pj_interface.getHandle("joint_4").getCommand(), -0.5);

  // Waits for a sample with a scaling above zero, since comparing two values that are both still
  // zero would prove nothing.
  ASSERT_TRUE(cycleUntil([] { return scaling() > 0.0; }));
  for (const std::string& joint : kJoints)
  {
    EXPECT_EQ(spj_interface.getHandle(joint).getScalingFactor(), scaling()) << joint;
  }

  const hardware_interface::ForceTorqueSensorHandle wrench =
      hw_->get<hardware_interface::ForceTorqueSensorInterface>()->getHandle("wrench");
  EXPECT_EQ(wrench.getFrameId(), "tool0_controller");
  // Force and torque are the two halves of one wrench.
  EXPECT_EQ(wrench.getTorque(), wrench.getForce() + 3);

  const hardware_interface::ControllerInfo scaled = claiming("scaled", spj_interface, { "joint_1" });
  const hardware_interface::ControllerInfo plain = claiming("plain", pj_interface, { "joint_1" });
  const hardware_interface::ControllerInfo other = claiming("other", pj_interface, { "joint_2" });
  const hardware_interface::ControllerInfo speed = claiming("speed", speedsc_interface, { "speed_scaling_factor" });
  const hardware_interface::ControllerInfo speed2 =
      claiming("speed2", speedsc_interface, { "speed_scaling_factor" });
  // Two controllers on joint_1 conflict even through different interfaces, and likewise through
  // the same one. Different joints do not, and the speed scaling may be shared by several
  // controllers at once.
  EXPECT_TRUE(hw_->checkForConflict({ scaled, plain }));
  EXPECT_TRUE(hw_->checkForConflict({ scaled, claiming("scaled2", spj_interface, { "joint_1" }) }));
  EXPECT_FALSE(hw_->checkForConflict({ scaled, other }));
  EXPECT_FALSE(hw_->checkForConflict({ scaled, speed, speed2 }));
}

TEST_F(RobotTest, SamplesReachTheHandlesAndTheIoTopic)
{
  ASSERT_EQ(robot_->dashboard("set_digital_input 2 1").substr(0, 2), "ok");
  ASSERT_EQ(robot_->dashboard("set_digital_input 17 1").substr(0, 2), "ok");
  ASSERT_EQ(robot_->dashboard("set_analog_input 1 5.0").substr(0, 2), "ok");
  // The size is tested first, so the indexing after it is not reached while no message has
  // arrived.
  EXPECT_TRUE(cycleUntil([] {
    const ur_msgs::IOStates msg = io();
    return msg.digital_in_states.size() == 18 && msg.digital_in_states[2].state && msg.digital_in_states[17].state &&
           msg.analog_in_states.at(1).state == 5.0f;
  }));

  std::vector<double> joints;
  std::istringstream answer(robot_->dashboard("joints"));
  std::string value;
  while (std::getline(answer, value, ','))
  {
    // Skips whatever stands before the number, and stod stops at the first character after it: a
    // piece like "[-1.57" or "0.3]" gives -1.57 or 0.3.
    joints.push_back(std::stod(value.substr(value.find_first_of("-0123456789."))));
  }
  ASSERT_EQ(joints.size(), 6u);
  for (size_t i = 0; i < 6; ++i)
  {
    EXPECT_NEAR(hw_->get<hardware_interface::JointStateInterface>()->getHandle(kJoints[i]).getPosition(), joints[i],
                1e-6)
        << i;
  }

  // Five more cycles, to show that the inputs hold their values after first appearing and that the
  // neighbouring input 3 stays off.
  cycleUntil([] { return false; }, 5);
  const ur_msgs::IOStates last = io();
  ASSERT_EQ(last.digital_in_states.size(), 18u);
  EXPECT_TRUE(last.digital_in_states[2].state && last.digital_in_states[17].state);
  EXPECT_FALSE(last.digital_in_states[3].state);
  EXPECT_EQ(last.analog_in_states.at(1).state, 5.0f);
  // The robot is shared, so the two digital inputs are switched off again for the tests that
  // follow.
  robot_->dashboard("set_digital_input 2 0");
  robot_->dashboard("set_digital_input 17 0");
}

TEST_F(RobotTest, PoseGoesToTfAsOneTransformStampedWithTheReadTime)
{
  Inbox<tf2_msgs::TFMessage> tf("/tf");
  for (int i = 0; i < 20; ++i)
  {
    // A fixed time that no clock would give, so a stamp equal to it can only come from the
    // argument of read and write.
    hw_->read(ros::Time(1234.5), ros::Duration(0.002));
    hw_->write(ros::Time(1234.5), ros::Duration(0.002));
  }
  const std::vector<tf2_msgs::TFMessage> messages = tf.waitFor(1);
  ASSERT_FALSE(messages.empty());
  for (const tf2_msgs::TFMessage& message : messages)
  {
    ASSERT_EQ(message.transforms.size(), 1u);
    EXPECT_EQ(message.transforms[0].header.stamp, ros::Time(1234.5));
    EXPECT_EQ(message.transforms[0].header.frame_id, "base");
    EXPECT_EQ(message.transforms[0].child_frame_id, "tool0_controller");
  }
  // The arm stands still: every message holds its one pose.
  const geometry_msgs::Vector3& translation = messages.back().transforms[0].transform.translation;
  for (const tf2_msgs::TFMessage& message : messages)
  {
    EXPECT_EQ(message.transforms[0].transform.translation, translation);
  }
  // Rules out an all-zero pose, which would also pass the check that the messages are equal.
  EXPECT_GT(std::abs(translation.x) + std::abs(translation.y) + std::abs(translation.z), 0.1);
}

TEST_F(RobotTest, SpeedSliderReachesTheRobotOnlyWithinItsBounds)
{
  struct Case
  {
    double fraction;
    bool success;
  };
  // The bounds 0.01 and 1.0 are themselves accepted, and 0.0099 and 1.0001 lie just outside. NaN
  // must be refused as well. The closing 0.5 shows that a valid value still works after refusals.
  const std::vector<Case> cases = { { 0.01, true },   { 1.0, true },  { 0.0099, false },
                                    { 1.0001, false }, { -0.5, false }, { std::nan(""), false },
                                    { 0.5, true } };
  for (const Case& c : cases)
  {
    cycleUntil([] { return false; }, 5);
    // The robot's own scaling stays 1: the controllers' scaling is the slider.
    const double before = scaling();
    kestrel_rtde_msgs::SetSpeedSlider::Request request;
    request.data = c.fraction;
    EXPECT_EQ(call<kestrel_rtde_msgs::SetSpeedSlider>("set_speed_slider", request).response.success, c.success)
        << c.fraction;
    // After a refusal the old value must stand: with 1.0 accepted before it, 0.0099 has to leave
    // the scaling at 1.0. Using the earlier value also avoids comparing with NaN, which equals
    // nothing.
    const double expected = c.success ? c.fraction : before;
    // A refused value must not show up either: give the robot the same time to take it.
    cycleUntil([] { return false; }, 25);
    EXPECT_TRUE(cycleUntil([&] { return scaling() == expected; })) << c.fraction;
  }
}

TEST_F(RobotTest, SetIoReachesTheOutputOfEachBank)
{
  const int8_t kDigital = ur_msgs::SetIORequest::FUN_SET_DIGITAL_OUT;
  struct Case
  {
    int8_t fun;
    int8_t pin;
    float state;
    bool success;
    int output_bit;  // the bit of actual_digital_output_bits that must follow, -1 for none
  };
  // Pins 0 to 17 are valid, with 18 and -1 just outside. A state other than zero means on: 0.5 and
  // NaN switch on, while -0.0 equals zero and switches off. The rows with another function are
  // refused even where the pin would be valid.
  const std::vector<Case> cases = {
    { kDigital, 3, 1.0f, true, 3 },      { kDigital, 3, 0.0f, true, 3 },   { kDigital, 0, 0.5f, true, 0 },
    { kDigital, 8, 1.0f, true, 8 },      { kDigital, 15, 1.0f, true, 15 }, { kDigital, 16, 1.0f, true, 16 },
    { kDigital, 17, -0.0f, true, 17 },   { kDigital, 17, std::nanf(""), true, 17 },
    { kDigital, 18, 1.0f, false, -1 },   { kDigital, -1, 1.0f, false, -1 },
    { ur_msgs::SetIORequest::FUN_SET_FLAG, 1, 1.0f, false, -1 },
    { ur_msgs::SetIORequest::FUN_SET_TOOL_VOLTAGE, 0, 24.0f, false, -1 },
    { 0, 1, 1.0f, false, -1 },
  };
  for (const Case& c : cases)
  {
    // to_string promotes the 8-bit values to int and prints numbers; sent to a stream they would
    // appear as characters.
    const std::string row = "fun " + std::to_string(c.fun) + ", pin " + std::to_string(c.pin) + ", state " +
                            std::to_string(c.state);
    cycleUntil([] { return false; }, 5);
    // Taken before the call, so that a refused request can be shown to change none of the outputs,
    // not just the one it named.
    const std::vector<ur_msgs::Digital> before = io().digital_out_states;
    ur_msgs::SetIO::Request request;
    request.fun = c.fun;
    request.pin = c.pin;
    request.state = c.state;
    EXPECT_EQ(call<ur_msgs::SetIO>("set_io", request).response.success, c.success) << row;
    cycleUntil([] { return false; }, 25);
    if (c.output_bit < 0)
    {
      EXPECT_EQ(io().digital_out_states, before) << row;
    }
    else
    {
      // The NaN row expects on, because NaN differs from zero; the test uses the same comparison
      // that the rows are built on.
      EXPECT_TRUE(cycleUntil([&] { return digitalOut(c.output_bit) == (c.state != 0.0f); })) << row;
    }
  }

  ur_msgs::SetIO::Request analog;
  analog.fun = ur_msgs::SetIORequest::FUN_SET_ANALOG_OUT;
  analog.pin = 1;
  analog.state = 0.25f;
  EXPECT_TRUE(call<ur_msgs::SetIO>("set_io", analog).response.success);
  // The robot reports the output in volts or amperes, whichever type the output has; "io_states" carries it in
  // single precision.
  EXPECT_TRUE(cycleUntil([] {
    // A quarter of the range is 2.5 V on a 0 to 10 V output, or 0.004 + 0.004 = 0.008 A on a 4 to
    // 20 mA one. The tolerance absorbs the single precision.
    return std::abs(analogOut(1) - 0.25 * 10.0) < 1e-6 || std::abs(analogOut(1) - (0.004 + 0.25 * 0.016)) < 1e-6;
  }));
  analog.pin = 2;
  EXPECT_FALSE(call<ur_msgs::SetIO>("set_io", analog).response.success);
}

TEST_F(RobotTest, ScriptTextReachesTheRobotEndingInOneNewline)
{
  ros::Publisher script = ros::NodeHandle().advertise<std_msgs::String>(kPrivateNs + "/script_command", 10);
  // Messages published before the subscriber is connected would be lost, so nothing is sent until
  // it is there.
  ASSERT_TRUE(cycleUntil([&] { return script.getNumSubscribers() > 0; }, 2500));
  struct Case
  {
    std::string text;
    std::string recorded;  // as the robot's record shows it, escaped
  };
  // A newline is added where the text does not end in one, and nothing is removed: two newlines
  // stay two, and the empty text becomes a single one. The opening quote in each pattern keeps the
  // end of a longer script from matching.
  const std::vector<Case> cases = {
    { "set_standard_digital_out(5, True)", "\"set_standard_digital_out(5, True)\\n\"]" },
    { "set_standard_digital_out(5, False)\n", "\"set_standard_digital_out(5, False)\\n\"]" },
    { "textmsg(\"a\")\n\n", "\"textmsg(\\\"a\\\")\\n\\n\"]" },
    { "", "\"\\n\"]" },
  };
  for (const Case& c : cases)
  {
    std_msgs::String message;
    message.data = c.text;
    script.publish(message);
    EXPECT_TRUE(cycleUntil([&] {
      const std::string record = robot_->dashboard("scripts");
      // Compares the end of the record, where the newest script stands. The size check comes first
      // because the unsigned subtraction would wrap around on a shorter record.
      return record.size() >= c.recorded.size() &&
             record.compare(record.size() - c.recorded.size(), c.recorded.size(), c.recorded) == 0;
    })) << c.text;
    // Matches the first row alone, and checks that the robot also ran the script and did not
    // merely record it.
    if (c.text.find("digital_out(5, True)") != std::string::npos)
    {
      EXPECT_TRUE(cycleUntil([] { return digitalOut(5); }));
    }
  }
}

TEST_F(RobotTest, BurstOfScriptsReachesTheRobotWholeAndInOrder)
{
  const int burst = 150;
  // The queue holds the whole burst, since a shorter one would drop the oldest messages when they
  // are published faster than they are sent.
  ros::Publisher script = ros::NodeHandle().advertise<std_msgs::String>(kPrivateNs + "/script_command", burst);
  ASSERT_TRUE(cycleUntil([&] { return script.getNumSubscribers() > 0; }, 2500));
  const auto text = [](int i) { return "textmsg(\"burst " + std::to_string(i) + "\")"; };
  for (int i = 0; i < burst; ++i)
  {
    std_msgs::String message;
    message.data = text(i);
    script.publish(message);
  }
  std::string record;
  EXPECT_TRUE(cycleUntil([&] {
    record = robot_->dashboard("scripts");
    // The escaped quote after the number closes the match, so "burst 14" is not found inside
    // "burst 149". Waiting for the last script also leaves the complete record in the variable for
    // the check below.
    return record.find("burst " + std::to_string(burst - 1) + "\\\"") != std::string::npos;
  }, 15000));
  std::size_t at = 0;
  for (int i = 0; i < burst; ++i)
  {
    // Each search starts where the previous script was found, so one that arrived too early is not
    // found and fails like a missing one.
    at = record.find("burst " + std::to_string(i) + "\\\"", at);
    ASSERT_NE(at, std::string::npos) << "script " << i << " missing or out of order";
  }
}

int main(int argc, char** argv)
{
  ::testing::InitGoogleTest(&argc, argv);
  ros::init(argc, argv, "hardware_interface_robot_test");
  // Started explicitly so that the node does not shut down when the last NodeHandle goes away; the
  // tests use several short-lived ones.
  ros::start();
  ros::AsyncSpinner spinner(2);
  spinner.start();
  return RUN_ALL_TESTS();
}
