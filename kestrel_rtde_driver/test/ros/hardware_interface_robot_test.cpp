// The hardware interface on the driver library, connected to the simulated robot, under a ROS master: what init
// registers and opens, what the samples and the publishers carry, and what the services and the script topic make
// arrive at the robot.
#include "exposed_hardware_interface.h"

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

using kestrel_driver::ExposedHardwareInterface;
using kestrel_driver::vector6d_t;
using kestrel_robot_sim::launcher::SimulatedRobot;

namespace
{
const std::vector<std::string> JOINTS = { "joint_1", "joint_2", "joint_3", "joint_4", "joint_5", "joint_6" };
const std::string NS = "/robot_test";
const std::string PRIVATE_NS = NS + "/kestrel_hardware_interface";

/// Collects the messages of one topic.
template <typename Msg>
class Inbox
{
public:
  explicit Inbox(const std::string& topic)
    : sub_(ros::NodeHandle().subscribe<Msg>(topic, 100, [this](const boost::shared_ptr<const Msg>& msg) {
      std::lock_guard<std::mutex> lock(mutex_);
      messages_.push_back(*msg);
      arrived_.notify_all();
    }))
  {
    for (int i = 0; i < 100 && sub_.getNumPublishers() == 0; ++i)
    {
      ros::Duration(0.05).sleep();
    }
  }

  /// Waits until `count` messages arrived; all of them so far.
  std::vector<Msg> waitFor(size_t count, double seconds = 5.0)
  {
    std::unique_lock<std::mutex> lock(mutex_);
    arrived_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return messages_.size() >= count; });
    return messages_;
  }

private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Msg> messages_;
  ros::Subscriber sub_;
};

class RobotTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    robot_ = new SimulatedRobot("127.0.7.2");
    const std::string resources = ros::package::getPath("kestrel_rtde_driver") + "/resources/";
    ros::NodeHandle root_nh(NS);
    ros::NodeHandle robot_hw_nh(PRIVATE_NS);
    robot_hw_nh.setParam("robot_ip", robot_->address());
    robot_hw_nh.setParam("script_file", resources + "ros_control.script");
    robot_hw_nh.setParam("output_recipe_file", resources + "rtde_output_recipe.txt");
    robot_hw_nh.setParam("input_recipe_file", resources + "rtde_input_recipe.txt");
    robot_hw_nh.setParam("use_tool_communication", false);
    root_nh.setParam("hardware_interface/joints", JOINTS);
    hw_ = new ExposedHardwareInterface;
    initialized_ = hw_->init(root_nh, robot_hw_nh);
  }

  static void TearDownTestSuite()
  {
    delete hw_;
    delete robot_;
  }

  void SetUp() override
  {
    ASSERT_TRUE(robot_->ready()) << "see " << robot_->logPath();
    ASSERT_TRUE(initialized_);
  }

  /// Runs cycles (read, then write) until done() holds; false when it still does not after `cycles` cycles.
  static bool cycleUntil(const std::function<bool()>& done, int cycles = 1500)
  {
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

  template <typename Service>
  static Service call(const std::string& name, const typename Service::Request& request)
  {
    Service service;
    service.request = request;
    EXPECT_TRUE(ros::service::call(PRIVATE_NS + "/" + name, service)) << name;
    return service;
  }

  static SimulatedRobot* robot_;
  static ExposedHardwareInterface* hw_;
  static bool initialized_;
};

SimulatedRobot* RobotTest::robot_ = nullptr;
ExposedHardwareInterface* RobotTest::hw_ = nullptr;
bool RobotTest::initialized_ = false;

/// A controller's claims on one interface: what a controller would claim by taking the handles of those names.
template <typename Interface>
hardware_interface::ControllerInfo claiming(const std::string& name, Interface& interface,
                                            const std::vector<std::string>& handles)
{
  interface.clearClaims();
  for (const std::string& handle : handles)
  {
    interface.getHandle(handle);
  }
  hardware_interface::ControllerInfo info;
  info.name = name;
  info.claimed_resources.emplace_back(hardware_interface::internal::demangledTypeName<Interface>(),
                                      interface.getClaims());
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
  EXPECT_EQ(hw_->getControlFrequency(), 500u);
  const std::vector<std::string> interfaces = {
    "hardware_interface::ForceTorqueSensorInterface", "hardware_interface::JointStateInterface",
    "hardware_interface::PositionJointInterface", "kestrel_controllers::ScaledPositionJointInterface",
    "kestrel_controllers::SpeedScalingInterface"
  };
  std::vector<std::string> names = hw_->getNames();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, interfaces);
  for (const char* joint_interface : { "hardware_interface::JointStateInterface",
                                       "hardware_interface::PositionJointInterface",
                                       "kestrel_controllers::ScaledPositionJointInterface" })
  {
    EXPECT_EQ(hw_->getInterfaceResources(joint_interface), JOINTS) << joint_interface;
  }
  EXPECT_EQ(hw_->getInterfaceResources("kestrel_controllers::SpeedScalingInterface"),
            std::vector<std::string>{ "speed_scaling_factor" });
  EXPECT_EQ(hw_->getInterfaceResources("hardware_interface::ForceTorqueSensorInterface"),
            std::vector<std::string>{ "wrench" });

  for (const std::string& topic : { std::string("/tf"), PRIVATE_NS + "/io_states", PRIVATE_NS + "/tool_data",
                                    PRIVATE_NS + "/robot_program_running" })
  {
    EXPECT_TRUE(isAdvertised(topic)) << topic;
  }
  for (const char* service : { "set_speed_slider", "set_io", "hand_back_control" })
  {
    EXPECT_TRUE(ros::service::exists(PRIVATE_NS + "/" + service, false)) << service;
  }
  ros::Publisher script = ros::NodeHandle().advertise<std_msgs::String>(PRIVATE_NS + "/script_command", 1);
  EXPECT_TRUE(cycleUntil([&] { return script.getNumSubscribers() > 0; }, 2500));
}

TEST_F(RobotTest, HandlesReachTheSameStorage)
{
  hw_->pj_interface_.getHandle("joint_3").setCommand(0.75);
  EXPECT_EQ(hw_->spj_interface_.getHandle("joint_3").getCommand(), 0.75);
  EXPECT_EQ(hw_->joint_position_command_[2], 0.75);

  hw_->speed_scaling_combined_ = 0.42;
  for (const std::string& joint : JOINTS)
  {
    EXPECT_EQ(hw_->spj_interface_.getHandle(joint).getScalingFactor(), 0.42) << joint;
  }
  EXPECT_EQ(*hw_->speedsc_interface_.getHandle("speed_scaling_factor").getScalingFactor(), 0.42);

  const hardware_interface::ForceTorqueSensorHandle wrench = hw_->fts_interface_.getHandle("wrench");
  EXPECT_EQ(wrench.getFrameId(), "tool0_controller");
  EXPECT_EQ(wrench.getForce(), &hw_->fts_measurements_[0]);
  EXPECT_EQ(wrench.getTorque(), &hw_->fts_measurements_[3]);

  const hardware_interface::ControllerInfo scaled = claiming("scaled", hw_->spj_interface_, { "joint_1" });
  const hardware_interface::ControllerInfo plain = claiming("plain", hw_->pj_interface_, { "joint_1" });
  const hardware_interface::ControllerInfo other = claiming("other", hw_->pj_interface_, { "joint_2" });
  const hardware_interface::ControllerInfo speed = claiming("speed", hw_->speedsc_interface_, { "speed_scaling_factor" });
  const hardware_interface::ControllerInfo speed2 =
      claiming("speed2", hw_->speedsc_interface_, { "speed_scaling_factor" });
  EXPECT_TRUE(hw_->checkForConflict({ scaled, plain }));
  EXPECT_TRUE(hw_->checkForConflict({ scaled, claiming("scaled2", hw_->spj_interface_, { "joint_1" }) }));
  EXPECT_FALSE(hw_->checkForConflict({ scaled, other }));
  EXPECT_FALSE(hw_->checkForConflict({ scaled, speed, speed2 }));
}

TEST_F(RobotTest, SamplesReachTheMembersAndTheIoTopic)
{
  Inbox<ur_msgs::IOStates> io(PRIVATE_NS + "/io_states");
  ASSERT_EQ(robot_->dashboard("set_digital_input 2 1").substr(0, 2), "ok");
  ASSERT_EQ(robot_->dashboard("set_digital_input 17 1").substr(0, 2), "ok");
  ASSERT_EQ(robot_->dashboard("set_analog_input 1 5.0").substr(0, 2), "ok");
  EXPECT_TRUE(cycleUntil([] { return hw_->actual_dig_in_bits_.to_ulong() == ((1ul << 17) | (1ul << 2)) &&
                                     hw_->standard_analog_input_[1] == 5.0; }));

  std::vector<double> joints;
  std::istringstream answer(robot_->dashboard("joints"));
  std::string value;
  while (std::getline(answer, value, ','))
  {
    joints.push_back(std::stod(value.substr(value.find_first_of("-0123456789."))));
  }
  ASSERT_EQ(joints.size(), 6u);
  for (size_t i = 0; i < 6; ++i)
  {
    EXPECT_NEAR(hw_->joint_positions_[i], joints[i], 1e-6) << i;
  }

  cycleUntil([] { return false; }, 5);
  const ur_msgs::IOStates last = io.waitFor(1).back();
  ASSERT_EQ(last.digital_in_states.size(), 18u);
  EXPECT_TRUE(last.digital_in_states[2].state && last.digital_in_states[17].state);
  EXPECT_FALSE(last.digital_in_states[3].state);
  EXPECT_EQ(last.analog_in_states.at(1).state, 5.0f);
  robot_->dashboard("set_digital_input 2 0");
  robot_->dashboard("set_digital_input 17 0");
}

TEST_F(RobotTest, PoseGoesToTfAsOneTransformStampedWithTheReadTime)
{
  Inbox<tf2_msgs::TFMessage> tf("/tf");
  for (int i = 0; i < 20; ++i)
  {
    hw_->read(ros::Time(1234.5), ros::Duration(0.002));
    hw_->cycle_publisher_.handOver();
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
  const geometry_msgs::Vector3& translation = messages.back().transforms[0].transform.translation;
  EXPECT_EQ(translation.x, hw_->tcp_pose_[0]);
  EXPECT_EQ(translation.y, hw_->tcp_pose_[1]);
  EXPECT_EQ(translation.z, hw_->tcp_pose_[2]);
  EXPECT_GT(std::abs(translation.x) + std::abs(translation.y) + std::abs(translation.z), 0.1);
}

TEST_F(RobotTest, IoAndToolMessagesCarryTheMembers)
{
  Inbox<ur_msgs::IOStates> io(PRIVATE_NS + "/io_states");
  Inbox<ur_msgs::ToolDataMsg> tool(PRIVATE_NS + "/tool_data");
  hw_->actual_dig_in_bits_ = 0b101;
  hw_->actual_dig_out_bits_ = 1ul << 17;
  hw_->standard_analog_input_ = { 0.1, 5.0 };
  hw_->standard_analog_output_ = { 0.3, 2.5 };
  hw_->publishIOData();
  hw_->cycle_publisher_.handOver();
  const ur_msgs::IOStates io_message = io.waitFor(1).at(0);
  ASSERT_EQ(io_message.digital_in_states.size(), 18u);
  ASSERT_EQ(io_message.digital_out_states.size(), 18u);
  for (uint8_t pin = 0; pin < 18; ++pin)
  {
    EXPECT_EQ(io_message.digital_in_states[pin].pin, pin);
    EXPECT_EQ(io_message.digital_in_states[pin].state, pin == 0 || pin == 2) << int(pin);
    EXPECT_EQ(io_message.digital_out_states[pin].pin, pin);
    EXPECT_EQ(io_message.digital_out_states[pin].state, pin == 17) << int(pin);
  }
  EXPECT_TRUE(io_message.flag_states.empty());
  ASSERT_EQ(io_message.analog_in_states.size(), 2u);
  ASSERT_EQ(io_message.analog_out_states.size(), 2u);
  EXPECT_EQ(io_message.analog_in_states[0].pin, 0);
  EXPECT_EQ(io_message.analog_in_states[1].pin, 1);
  EXPECT_EQ(io_message.analog_in_states[0].state, 0.1f);
  EXPECT_EQ(io_message.analog_in_states[1].state, 5.0f);
  EXPECT_EQ(io_message.analog_out_states[1].pin, 1);
  EXPECT_EQ(io_message.analog_out_states[0].state, 0.3f);
  EXPECT_EQ(io_message.analog_out_states[1].state, 2.5f);

  struct Case
  {
    uint32_t tool_mode;
    uint32_t input_types;
    int32_t output_voltage;
    uint8_t mode;
    int8_t range2, range3;
    uint8_t voltage;
  };
  const std::vector<Case> cases = {
    { 253, 0b10, 24, 253, 0, 1, 24 },
    { 255, 0b01, 256, 255, 1, 0, 0 },
    { 0x1f9, 0b11, -1, 249, 1, 1, 255 },
  };
  for (size_t i = 0; i < cases.size(); ++i)
  {
    const Case& c = cases[i];
    hw_->tool_mode_ = c.tool_mode;
    hw_->tool_analog_input_types_ = c.input_types;
    hw_->tool_output_voltage_ = c.output_voltage;
    hw_->tool_analog_input_ = { 1.5, 2.5 };
    hw_->tool_output_current_ = 0.1;
    hw_->tool_temperature_ = 36.6;
    hw_->publishToolData();
    hw_->cycle_publisher_.handOver();
    const ur_msgs::ToolDataMsg message = tool.waitFor(i + 1).at(i);
    EXPECT_EQ(message.tool_mode, c.mode) << i;
    EXPECT_EQ(message.analog_input_range2, c.range2) << i;
    EXPECT_EQ(message.analog_input_range3, c.range3) << i;
    EXPECT_EQ(message.tool_output_voltage, c.voltage) << i;
    EXPECT_EQ(message.analog_input2, 1.5);
    EXPECT_EQ(message.analog_input3, 2.5);
    EXPECT_EQ(message.tool_current, 0.1f);
    EXPECT_EQ(message.tool_temperature, 36.6f);
    EXPECT_EQ(message.tool_voltage_48v, 0.0f);
  }
}

TEST_F(RobotTest, BusyPublisherDropsOnlyItsOwnTopic)
{
  Inbox<ur_msgs::IOStates> io(PRIVATE_NS + "/io_states");
  Inbox<ur_msgs::ToolDataMsg> tool(PRIVATE_NS + "/tool_data");
  hw_->io_pub_->lock();
  hw_->publishIOData();
  hw_->publishToolData();
  hw_->cycle_publisher_.handOver();
  hw_->io_pub_->unlock();
  EXPECT_EQ(tool.waitFor(1).size(), 1u);
  EXPECT_TRUE(io.waitFor(1, 0.5).empty());
  hw_->actual_dig_out_bits_ = 0b10;
  hw_->publishIOData();
  hw_->cycle_publisher_.handOver();
  const std::vector<ur_msgs::IOStates> messages = io.waitFor(1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].digital_out_states[1].state);
}

TEST_F(RobotTest, PreparedMessagesLeaveOnlyWithWriteAndAreNotOverwrittenBefore)
{
  Inbox<ur_msgs::IOStates> io(PRIVATE_NS + "/io_states");
  hw_->actual_dig_out_bits_ = 0b100;
  hw_->publishIOData();
  EXPECT_TRUE(io.waitFor(1, 0.3).empty());
  hw_->actual_dig_out_bits_ = 0b1000;
  hw_->publishIOData();  // the prepared message waits for its hand-over; this one is dropped
  hw_->write(ros::Time::now(), ros::Duration(0.002));
  const std::vector<ur_msgs::IOStates> messages = io.waitFor(1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].digital_out_states[2].state);
  EXPECT_FALSE(messages[0].digital_out_states[3].state);
  // Nothing was left to hand over.
  hw_->write(ros::Time::now(), ros::Duration(0.002));
  EXPECT_EQ(io.waitFor(2, 0.3).size(), 1u);
}

TEST_F(RobotTest, SpeedSliderReachesTheRobotOnlyWithinItsBounds)
{
  struct Case
  {
    double fraction;
    bool success;
  };
  const std::vector<Case> cases = { { 0.01, true },   { 1.0, true },  { 0.0099, false },
                                    { 1.0001, false }, { -0.5, false }, { std::nan(""), false },
                                    { 0.5, true } };
  for (const Case& c : cases)
  {
    const double before = hw_->target_speed_fraction_;
    kestrel_rtde_msgs::SetSpeedSlider::Request request;
    request.data = c.fraction;
    EXPECT_EQ(call<kestrel_rtde_msgs::SetSpeedSlider>("set_speed_slider", request).response.success, c.success)
        << c.fraction;
    const double expected = c.success ? c.fraction : before;
    // A refused value must not show up either: give the robot the same time to take it.
    cycleUntil([] { return false; }, 25);
    EXPECT_TRUE(cycleUntil([&] { return hw_->target_speed_fraction_ == expected; })) << c.fraction;
  }
}

TEST_F(RobotTest, SetIoReachesTheOutputOfEachBank)
{
  const int8_t DIGITAL = ur_msgs::SetIORequest::FUN_SET_DIGITAL_OUT;
  struct Case
  {
    int8_t fun;
    int8_t pin;
    float state;
    bool success;
    int output_bit;  // the bit of actual_digital_output_bits that must follow, -1 for none
  };
  const std::vector<Case> cases = {
    { DIGITAL, 3, 1.0f, true, 3 },      { DIGITAL, 3, 0.0f, true, 3 },   { DIGITAL, 0, 0.5f, true, 0 },
    { DIGITAL, 8, 1.0f, true, 8 },      { DIGITAL, 15, 1.0f, true, 15 }, { DIGITAL, 16, 1.0f, true, 16 },
    { DIGITAL, 17, -0.0f, true, 17 },   { DIGITAL, 17, std::nanf(""), true, 17 },
    { DIGITAL, 18, 1.0f, false, -1 },   { DIGITAL, -1, 1.0f, false, -1 },
    { ur_msgs::SetIORequest::FUN_SET_FLAG, 1, 1.0f, false, -1 },
    { ur_msgs::SetIORequest::FUN_SET_TOOL_VOLTAGE, 0, 24.0f, false, -1 },
    { 0, 1, 1.0f, false, -1 },
  };
  for (const Case& c : cases)
  {
    const std::string row = "fun " + std::to_string(c.fun) + ", pin " + std::to_string(c.pin) + ", state " +
                            std::to_string(c.state);
    cycleUntil([] { return false; }, 5);
    const unsigned long before = hw_->actual_dig_out_bits_.to_ulong();
    ur_msgs::SetIO::Request request;
    request.fun = c.fun;
    request.pin = c.pin;
    request.state = c.state;
    EXPECT_EQ(call<ur_msgs::SetIO>("set_io", request).response.success, c.success) << row;
    cycleUntil([] { return false; }, 25);
    if (c.output_bit < 0)
    {
      EXPECT_EQ(hw_->actual_dig_out_bits_.to_ulong(), before) << row;
    }
    else
    {
      EXPECT_TRUE(cycleUntil([&] { return hw_->actual_dig_out_bits_[c.output_bit] == (c.state != 0.0f); })) << row;
    }
  }

  ur_msgs::SetIO::Request analog;
  analog.fun = ur_msgs::SetIORequest::FUN_SET_ANALOG_OUT;
  analog.pin = 1;
  analog.state = 0.25f;
  EXPECT_TRUE(call<ur_msgs::SetIO>("set_io", analog).response.success);
  // The robot reports the output in volts or amperes, whichever type the output has.
  EXPECT_TRUE(cycleUntil([] {
    const double expected = hw_->analog_io_types_[3] ? 0.25 * 10.0 : 0.004 + 0.25 * 0.016;
    return std::abs(hw_->standard_analog_output_[1] - expected) < 1e-9;
  }));
  analog.pin = 2;
  EXPECT_FALSE(call<ur_msgs::SetIO>("set_io", analog).response.success);
}

TEST_F(RobotTest, ScriptTextReachesTheRobotEndingInOneNewline)
{
  ros::Publisher script = ros::NodeHandle().advertise<std_msgs::String>(PRIVATE_NS + "/script_command", 10);
  ASSERT_TRUE(cycleUntil([&] { return script.getNumSubscribers() > 0; }, 2500));
  struct Case
  {
    std::string text;
    std::string recorded;  // as the robot's record shows it, escaped
  };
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
      return record.size() >= c.recorded.size() &&
             record.compare(record.size() - c.recorded.size(), c.recorded.size(), c.recorded) == 0;
    })) << c.text;
    if (c.text.find("digital_out(5, True)") != std::string::npos)
    {
      EXPECT_TRUE(cycleUntil([] { return hw_->actual_dig_out_bits_[5]; }));
    }
  }
}

int main(int argc, char** argv)
{
  ::testing::InitGoogleTest(&argc, argv);
  ros::init(argc, argv, "hardware_interface_robot_test");
  ros::AsyncSpinner spinner(2);
  spinner.start();
  return RUN_ALL_TESTS();
}
