// What init hands to the driver library and how it stops, and the program-state reports, against the scripted
// stand-in of the driver library, under a ROS master.
#include "exposed_hardware_interface.h"
#include "log_capture.h"
#include "scripted_driver.h"

#include <gtest/gtest.h>
#include <ros/ros.h>
#include <std_msgs/Bool.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using kestrel_driver::DriverScript;
using kestrel_driver::driverScript;
using kestrel_driver::ExposedHardwareInterface;
using kestrel_driver::Parity;
using kestrel_driver::ToolVoltage;

namespace
{
const std::vector<std::string> SIX_JOINTS = { "j1", "j2", "j3", "j4", "j5", "j6" };

/// A namespace of its own per case: its parameters, and init's two node handles on it.
class InitCase
{
public:
  explicit InitCase(const std::string& name) : root_nh_("/" + name), robot_hw_nh_("/" + name + "/node")
  {
    driverScript() = DriverScript();
  }
  ~InitCase()
  {
    ros::param::del(root_nh_.getNamespace());
  }

  /// The three file parameters.
  InitCase& files()
  {
    robot_hw_nh_.setParam("script_file", "/path/script");
    robot_hw_nh_.setParam("output_recipe_file", "/path/out");
    robot_hw_nh_.setParam("input_recipe_file", "/path/in");
    return *this;
  }
  /// The files, tool communication off, six joints: everything init needs.
  InitCase& complete()
  {
    files();
    robot_hw_nh_.setParam("use_tool_communication", false);
    root_nh_.setParam("hardware_interface/joints", SIX_JOINTS);
    return *this;
  }
  template <typename T>
  InitCase& param(const std::string& name, const T& value)
  {
    robot_hw_nh_.setParam(name, value);
    return *this;
  }
  InitCase& joints(const std::vector<std::string>& names)
  {
    root_nh_.setParam("hardware_interface/joints", names);
    return *this;
  }

  bool init()
  {
    return hw.init(root_nh_, robot_hw_nh_);
  }

  /// The resolved name of a private parameter.
  std::string privateName(const std::string& name) const
  {
    return robot_hw_nh_.resolveName(name);
  }

  ExposedHardwareInterface hw;

private:
  ros::NodeHandle root_nh_;
  ros::NodeHandle robot_hw_nh_;
};

/// Whether a topic of that name is advertised.
bool advertised(const std::string& topic)
{
  ros::master::V_TopicInfo topics;
  ros::master::getTopics(topics);
  for (const ros::master::TopicInfo& info : topics)
  {
    if (info.name == topic)
    {
      return true;
    }
  }
  return false;
}
}  // namespace

TEST(Init, StopsAtTheFirstMissingParameterWithItsResolvedName)
{
  struct Case
  {
    const char* name;
    std::function<void(InitCase&)> set_up;
    const char* missing;
    bool program_state_advertised;
  };
  const std::vector<Case> cases = {
    { "nothing_set", [](InitCase&) {}, "script_file", false },
    { "script_only", [](InitCase& c) { c.param("script_file", "s"); }, "output_recipe_file", false },
    { "files_only", [](InitCase& c) { c.files(); }, "tool_voltage", true },
    { "file_of_wrong_type", [](InitCase& c) { c.files().param("input_recipe_file", 3); }, "input_recipe_file", false },
    { "tool_flag_of_wrong_type_counts_as_on",
      [](InitCase& c) { c.files().param("use_tool_communication", 0).param("tool_voltage", 24); },
      "tool_parity", true },
    { "baud_rate_missing",
      [](InitCase& c) { c.files().param("tool_voltage", 24).param("tool_parity", 0); },
      "tool_baud_rate", true },
    { "tx_idle_chars_missing",
      [](InitCase& c) {
        c.files()
            .param("tool_voltage", 24)
            .param("tool_parity", 0)
            .param("tool_baud_rate", 115200)
            .param("tool_stop_bits", 1)
            .param("tool_rx_idle_chars", 2);
      },
      "tool_tx_idle_chars", true },
  };
  for (const Case& c : cases)
  {
    InitCase init_case(c.name);
    c.set_up(init_case);
    LogCapture log;
    EXPECT_FALSE(init_case.init()) << c.name;
    EXPECT_EQ(log.at(ros::console::levels::Error),
              std::vector<std::string>{ "Required parameter " + init_case.privateName(c.missing) + " not given." })
        << c.name;
    EXPECT_EQ(driverScript().constructions, 0) << c.name;
    EXPECT_EQ(advertised(init_case.privateName("robot_program_running")), c.program_state_advertised) << c.name;
  }
}

TEST(Init, HandsTheParametersToTheDriver)
{
  InitCase defaults("defaults");
  defaults.complete().param("tool_stop_bits", 99);
  ASSERT_TRUE(defaults.init());
  EXPECT_EQ(driverScript().robot_ip, "127.0.0.1");
  EXPECT_EQ(driverScript().script_file, "/path/script");
  EXPECT_EQ(driverScript().output_recipe_file, "/path/out");
  EXPECT_EQ(driverScript().input_recipe_file, "/path/in");
  EXPECT_EQ(driverScript().calibration_checksum, "");
  // Tool communication off: no tool parameter read, not even a bad one, and no settings.
  EXPECT_EQ(driverScript().tool_comm_setup, nullptr);
  EXPECT_EQ(defaults.hw.robot_ip_, "127.0.0.1");

  InitCase tool("tool");
  tool.complete()
      .param("robot_ip", "10.0.0.7")
      .param("kinematics/hash", "calib_12")
      .param("use_tool_communication", true)
      .param("tool_voltage", 24)
      .param("tool_parity", 2)
      .param("tool_baud_rate", 19200)
      .param("tool_stop_bits", 2)
      .param("tool_rx_idle_chars", 2)
      .param("tool_tx_idle_chars", 0);
  ASSERT_TRUE(tool.init());
  EXPECT_EQ(driverScript().robot_ip, "10.0.0.7");
  EXPECT_EQ(driverScript().calibration_checksum, "calib_12");
  const auto& setup = driverScript().tool_comm_setup;
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(setup->getToolVoltage(), ToolVoltage::_24V);
  EXPECT_EQ(setup->getParity(), Parity::EVEN);
  EXPECT_EQ(setup->getBaudRate(), 19200u);
  EXPECT_EQ(setup->getStopBits(), 2u);
  EXPECT_EQ(setup->getRxIdleChars(), 2.0f);
  EXPECT_EQ(setup->getTxIdleChars(), 0.0f);
}

TEST(Init, RefusedToolValuesAreEachNamedAndNothingIsConnected)
{
  InitCase c("refused_tool_value");
  c.complete()
      .param("use_tool_communication", true)
      .param("tool_voltage", 12)
      .param("tool_parity", 1)
      .param("tool_baud_rate", -9600)
      .param("tool_stop_bits", 3)
      .param("tool_rx_idle_chars", 2)
      .param("tool_tx_idle_chars", 0);
  LogCapture log;
  EXPECT_FALSE(c.init());
  const std::string prefix = "Tool parameter /refused_tool_value/node/";
  EXPECT_EQ(log.at(ros::console::levels::Error),
            (std::vector<std::string>{ prefix + "tool_baud_rate is -9600: Given data is out of range",
                                       prefix + "tool_stop_bits is 3: Given data is out of range" }));
  EXPECT_EQ(driverScript().constructions, 0);
}

TEST(Init, DriverRefusalIsFatalWithTheLibrarysText)
{
  struct Case
  {
    const char* name;
    std::function<void()> refusal;
    std::string fatal;
  };
  const std::vector<Case> cases = {
    { "version_mismatch",
      [] { throw kestrel_driver::VersionMismatch("Protocol 2 refused: the robot speaks 1", 2, 1); },
      "Protocol 2 refused: the robot speaks 1" },
    { "tool_comm_not_available",
      [] { throw kestrel_driver::ToolCommNotAvailable("Tool communication needs version 5", 5, 3); },
      "Tool communication needs version 5 See parameter '/tool_comm_not_available/node/use_tool_communication'." },
    { "connection", [] { throw kestrel_driver::KestrelException("Cannot reach 10.0.0.7:41010"); },
      "Cannot reach 10.0.0.7:41010" },
  };
  for (const Case& c : cases)
  {
    InitCase init_case(c.name);
    init_case.complete();
    driverScript().on_construction = c.refusal;
    LogCapture log;
    EXPECT_FALSE(init_case.init()) << c.name;
    EXPECT_EQ(log.at(ros::console::levels::Fatal), std::vector<std::string>{ c.fatal }) << c.name;
    EXPECT_EQ(init_case.hw.kestrel_driver_, nullptr) << c.name;
    EXPECT_THROW(init_case.hw.getControlFrequency(), std::runtime_error) << c.name;
  }
}

TEST(Init, JointListNeedsSixNames)
{
  InitCase missing("joints_missing");
  missing.complete();
  ros::param::del("/joints_missing/hardware_interface/joints");
  const std::string text =
      "Cannot find required parameter /joints_missing/hardware_interface/joints on the parameter server.";
  {
    LogCapture log;
    try
    {
      missing.init();
      FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
      EXPECT_EQ(e.what(), text);
    }
    // The node logs what leaves init; logging it here too would say it twice.
    EXPECT_TRUE(log.at(ros::console::levels::Error).empty());
  }

  InitCase five("joints_five");
  five.complete().joints({ "a", "b", "c", "d", "e" });
  LogCapture log;
  EXPECT_FALSE(five.init());
  EXPECT_EQ(log.at(ros::console::levels::Error),
            std::vector<std::string>{ "Parameter /joints_five/hardware_interface/joints names 5 joints, but the "
                                      "robot has 6." });
  EXPECT_TRUE(five.hw.js_interface_.getNames().empty());
  EXPECT_TRUE(five.hw.getNames().empty());

  InitCase seven("joints_seven");
  seven.complete().joints({ "a", "b", "c", "d", "e", "f", "g" });
  ASSERT_TRUE(seven.init());
  const std::vector<std::string> six = { "a", "b", "c", "d", "e", "f" };
  EXPECT_EQ(seven.hw.joint_names_.size(), 7u);
  EXPECT_EQ(seven.hw.js_interface_.getNames(), six);
  EXPECT_EQ(seven.hw.pj_interface_.getNames(), six);
  EXPECT_EQ(seven.hw.spj_interface_.getNames(), six);
}

TEST(Init, FramePrefixGoesBeforeEveryFrameTheNodeSends)
{
  struct Case
  {
    const char* name;
    std::function<void(InitCase&)> set_up;
    std::string prefix;
  };
  const std::vector<Case> cases = {
    { "prefix_unset", [](InitCase&) {}, "" },
    { "prefix_empty", [](InitCase& c) { c.param("tf_prefix", std::string()); }, "" },
    { "prefix_left", [](InitCase& c) { c.param("tf_prefix", std::string("left_")); }, "left_" },
    { "prefix_path", [](InitCase& c) { c.param("tf_prefix", std::string("cell.2/arm-B/")); }, "cell.2/arm-B/" },
  };
  for (const Case& c : cases)
  {
    InitCase init_case(c.name);
    init_case.complete();
    c.set_up(init_case);
    ASSERT_TRUE(init_case.init()) << c.name;
    EXPECT_EQ(init_case.hw.tcp_transform_.header.frame_id, c.prefix + "base") << c.name;
    EXPECT_EQ(init_case.hw.tcp_transform_.child_frame_id, c.prefix + "tool0_controller") << c.name;
    EXPECT_EQ(init_case.hw.fts_interface_.getHandle("wrench").getFrameId(), c.prefix + "tool0_controller") << c.name;
  }
}

TEST(Init, FramePrefixThatCannotBeginAFrameNameStopsBeforeTheDriver)
{
  struct Case
  {
    const char* name;
    std::function<void(InitCase&)> set_up;
    std::string error;
  };
  const std::string allowed = "only letters, digits and '_', '-', '.', '/' may be part of a frame name.";
  const std::vector<Case> cases = {
    { "prefix_number", [](InitCase& c) { c.param("tf_prefix", 7); }, "must be a string." },
    { "prefix_list", [](InitCase& c) { c.param("tf_prefix", std::vector<std::string>{ "a" }); },
      "must be a string." },
    { "prefix_rooted", [](InitCase& c) { c.param("tf_prefix", std::string("/left_")); },
      "'/left_' cannot begin a frame name: it starts with '/'." },
    { "prefix_space", [](InitCase& c) { c.param("tf_prefix", std::string("left arm_")); },
      "'left arm_' cannot begin a frame name: " + allowed },
    { "prefix_quote", [](InitCase& c) { c.param("tf_prefix", std::string("a\"b")); },
      "'a\"b' cannot begin a frame name: " + allowed },
  };
  for (const Case& c : cases)
  {
    InitCase init_case(c.name);
    init_case.complete();
    c.set_up(init_case);
    LogCapture log;
    EXPECT_FALSE(init_case.init()) << c.name;
    EXPECT_EQ(log.at(ros::console::levels::Error),
              std::vector<std::string>{ "Parameter " + init_case.privateName("tf_prefix") + " " + c.error })
        << c.name;
    EXPECT_EQ(driverScript().constructions, 0) << c.name;
  }
}

TEST(ProgramState, EachStartResetsTheControllersOnceAndEveryReportIsPublished)
{
  InitCase c("program_state");
  c.complete();
  ASSERT_TRUE(c.init());

  std::mutex mutex;
  std::vector<bool> published;
  ros::NodeHandle nh;
  ros::Subscriber sub = nh.subscribe<std_msgs::Bool>(
      "/program_state/node/robot_program_running", 10, [&](const std_msgs::BoolConstPtr& msg) {
        std::lock_guard<std::mutex> lock(mutex);
        published.push_back(msg->data);
      });
  for (int i = 0; i < 50 && sub.getNumPublishers() == 0; ++i)
  {
    ros::Duration(0.1).sleep();
  }

  EXPECT_FALSE(c.hw.shouldResetControllers());
  c.hw.handleRobotProgramState(false);
  EXPECT_FALSE(c.hw.controller_reset_necessary_);
  c.hw.handleRobotProgramState(true);
  c.hw.handleRobotProgramState(true);
  EXPECT_TRUE(c.hw.isRobotProgramRunning());
  EXPECT_TRUE(c.hw.shouldResetControllers());
  EXPECT_FALSE(c.hw.shouldResetControllers());

  std_srvs::Trigger hand_back;
  ASSERT_TRUE(ros::service::call("/program_state/node/hand_back_control", hand_back));
  EXPECT_TRUE(hand_back.response.success);
  EXPECT_EQ(hand_back.response.message, "Deactivated control");
  EXPECT_FALSE(c.hw.isRobotProgramRunning());
  ASSERT_TRUE(ros::service::call("/program_state/node/hand_back_control", hand_back));
  EXPECT_TRUE(hand_back.response.success);
  EXPECT_EQ(hand_back.response.message, "No control active. Nothing to do.");
  EXPECT_FALSE(c.hw.shouldResetControllers());
  // A start after the hand-back counts as a start.
  c.hw.handleRobotProgramState(true);
  EXPECT_TRUE(c.hw.shouldResetControllers());

  const std::vector<bool> expected = { false, true, true, true };
  for (int i = 0; i < 50; ++i)
  {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (published.size() >= expected.size())
      {
        break;
      }
    }
    ros::Duration(0.1).sleep();
  }
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(published, expected);
}

int main(int argc, char** argv)
{
  ::testing::InitGoogleTest(&argc, argv);
  ros::init(argc, argv, "hardware_interface_init_test");
  ros::AsyncSpinner spinner(2);
  spinner.start();
  return RUN_ALL_TESTS();
}
