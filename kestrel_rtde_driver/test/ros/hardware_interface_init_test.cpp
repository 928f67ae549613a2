// What init hands to the driver library and how it stops, and the program-state reports, against the scripted
// stand-in of the driver library, under a ROS master.
#include "fake_driver.h"
#include "inbox.h"
#include "log_capture.h"
#include "parameter_case.h"

#include <kestrel_rtde_driver/exceptions.h>
#include <kestrel_rtde_driver/ros/hardware_interface.h>

#include <gtest/gtest.h>
#include <ros/ros.h>
#include <std_msgs/Bool.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using kestrel_driver::DriverScript;
using kestrel_driver::Parity;
using kestrel_driver::ToolVoltage;

namespace
{
/// A hardware interface on the stand-in driver, with the parameters of a namespace of its own.
class InitCase : public ParameterCase
{
public:
  // The base constructor runs first with the case name, then the interface gets a factory built on
  // script, which is how a test scripts the driver beforehand and reads afterwards what it was
  // given.
  explicit InitCase(const std::string& name) : ParameterCase(name), hw(kestrel_driver::fakeDriverFactory(script))
  {
  }

  bool init()
  {
    return hw.init(root_nh, robot_hw_nh);
  }

  // Declared before hw on purpose: members are built in declaration order and destroyed in
  // reverse, so the script exists before the factory takes it and outlives the interface that uses
  // it.
  DriverScript script;
  kestrel_driver::HardwareInterface hw;
};

/// Whether a topic of that name is advertised.
bool advertised(const std::string& topic)
{
  // Asks the ROS master, so a publisher in any node counts. The comparison is exact, so the caller
  // must pass the fully resolved name with its leading slash.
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

// Each row must fail with exactly one error line, before a driver is constructed, a topic is
// advertised or an interface is registered.
TEST(Init, AConfigurationItRefusesConnectsNothingAndOpensNothing)
{
  struct Case
  {
    const char* name;
    std::function<void(InitCase&)> set_up;
    std::string error;
  };
  const std::vector<Case> cases = {
    { "nothing_set", [](InitCase&) {}, "Required parameter /nothing_set/node/script_file not given." },
    { "files_only", [](InitCase& c) { c.files(); }, "Required parameter /files_only/node/tool_voltage not given." },
    { "refused_tool_value",
      [](InitCase& c) {
        // The other tool values are given too, so that the stop bits are what the error names and
        // not a missing parameter.
        c.complete()
            .param("use_tool_communication", true)
            .param("tool_voltage", 12)
            .param("tool_parity", 1)
            .param("tool_baud_rate", 9600)
            .param("tool_stop_bits", 3)
            .param("tool_rx_idle_chars", 2)
            .param("tool_tx_idle_chars", 0);
      },
      "Tool parameter /refused_tool_value/node/tool_stop_bits is 3: Given data is out of range" },
    { "prefix_rooted", [](InitCase& c) { c.complete().param("tf_prefix", std::string("/left_")); },
      "Parameter /prefix_rooted/node/tf_prefix '/left_' cannot begin a frame name: it starts with '/'." },
    { "joints_five", [](InitCase& c) { c.complete().joints({ "a", "b", "c", "d", "e" }); },
      "Parameter /joints_five/hardware_interface/joints names 5 joints, but the robot has 6." },
  };
  for (const Case& c : cases)
  {
    // A fresh object per row, in a namespace named after the row, keeps the parameters of one row
    // out of the next. The same name reappears in the expected error text.
    InitCase init_case(c.name);
    c.set_up(init_case);
    // Capture starts after the parameters are set, so the comparison below sees what init logs and
    // nothing from the preparation.
    LogCapture log;
    EXPECT_FALSE(init_case.init()) << c.name;
    EXPECT_EQ(log.at(ros::console::levels::Error), std::vector<std::string>{ c.error }) << c.name;
    // Zero constructions shows that the refusal came before the driver library was asked for
    // anything.
    EXPECT_EQ(init_case.script.constructions, 0) << c.name;
    EXPECT_FALSE(advertised(init_case.privateName("robot_program_running"))) << c.name;
    EXPECT_FALSE(advertised(init_case.privateName("io_states"))) << c.name;
    EXPECT_TRUE(init_case.hw.getNames().empty()) << c.name;
  }
}

TEST(Init, HandsTheParametersToTheDriver)
{
  InitCase defaults("defaults");
  defaults.complete().param("tool_stop_bits", 99);
  ASSERT_TRUE(defaults.init());
  EXPECT_EQ(defaults.script.settings.robot_ip, "127.0.0.1");
  EXPECT_EQ(defaults.script.settings.script_file, "/path/script");
  EXPECT_EQ(defaults.script.settings.output_recipe_file, "/path/out");
  EXPECT_EQ(defaults.script.settings.input_recipe_file, "/path/in");
  EXPECT_EQ(defaults.script.settings.calibration_checksum, "");
  // Tool communication off: no tool parameter read, not even a bad one, and no settings.
  EXPECT_EQ(defaults.script.settings.tool_comm_setup, nullptr);

  InitCase tool("tool");
  tool.everything();
  ASSERT_TRUE(tool.init());
  EXPECT_EQ(tool.script.settings.robot_ip, "10.0.0.7");
  EXPECT_EQ(tool.script.settings.calibration_checksum, "calib_12");
  const auto& setup = tool.script.settings.tool_comm_setup;
  // An assertion rather than an expectation, because the lines below dereference the pointer.
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(setup->getToolVoltage(), ToolVoltage::_24V);
  EXPECT_EQ(setup->getParity(), Parity::EVEN);
  EXPECT_EQ(setup->getBaudRate(), 19200u);
  EXPECT_EQ(setup->getStopBits(), 2u);
  EXPECT_EQ(setup->getRxIdleChars(), 2.0f);
  EXPECT_EQ(setup->getTxIdleChars(), 0.0f);
}

// The scripted driver throws while being constructed. init must turn the exception into false plus
// one fatal line that carries the exception's own text, and let nothing escape to the caller.
TEST(Init, DriverRefusalIsFatalWithTheLibrarysText)
{
  struct Case
  {
    const char* name;
    std::function<void()> refusal;
    std::string fatal;
  };
  // The tool communication row expects more than the library's text: init appends the full name of
  // the parameter that switches the feature, here inside the row's own namespace. The other two
  // rows expect the text unchanged.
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
    init_case.script.on_construction = c.refusal;
    LogCapture log;
    EXPECT_FALSE(init_case.init()) << c.name;
    EXPECT_EQ(log.at(ros::console::levels::Fatal), std::vector<std::string>{ c.fatal }) << c.name;
    // The interface object survives a refused init, but a question that needs the driver then
    // throws instead of returning a made-up frequency.
    EXPECT_THROW(init_case.hw.getControlFrequency(), std::runtime_error) << c.name;
  }
}

TEST(Init, JointListNeedsSixNamesAndGivesTheHandlesTheFirstSix)
{
  InitCase missing("joints_missing");
  missing.complete();
  // Deleted after complete() has run, so the joint list is the one thing lacking and the error can
  // be pinned to it.
  ros::param::del("/joints_missing/hardware_interface/joints");
  {
    LogCapture log;
    EXPECT_FALSE(missing.init());
    // One failure style: false after the one line saying why.
    EXPECT_EQ(log.at(ros::console::levels::Error),
              std::vector<std::string>{ "Cannot find required parameter /joints_missing/hardware_interface/joints on "
                                        "the parameter server." });
    EXPECT_EQ(missing.script.constructions, 0);
  }

  InitCase five("joints_five");
  five.complete().joints({ "a", "b", "c", "d", "e" });
  EXPECT_FALSE(five.init());
  // get() returns null for an interface that was not registered, so a refused list must leave no
  // half-filled joint interface behind.
  EXPECT_TRUE(five.hw.get<hardware_interface::JointStateInterface>() == nullptr);
  EXPECT_TRUE(five.hw.getNames().empty());

  InitCase seven("joints_seven");
  seven.complete().joints({ "a", "b", "c", "d", "e", "f", "g" });
  ASSERT_TRUE(seven.init());
  // A seventh name is no error; it is dropped, so "g" has no handle and asking for it throws. The
  // names come back in the alphabetical order of the interface's map, which this list already
  // follows.
  const std::vector<std::string> six = { "a", "b", "c", "d", "e", "f" };
  EXPECT_EQ(seven.hw.get<hardware_interface::JointStateInterface>()->getNames(), six);
  EXPECT_EQ(seven.hw.get<hardware_interface::PositionJointInterface>()->getNames(), six);
  EXPECT_EQ(seven.hw.get<kestrel_controllers::ScaledPositionJointInterface>()->getNames(), six);
  EXPECT_THROW(seven.hw.get<hardware_interface::JointStateInterface>()->getHandle("g"),
               hardware_interface::HardwareInterfaceException);
}

// The prefix is joined to the frame name as it stands, with no separator added: "left_" gives
// "left_base", and "cell.2/arm-B/" gives "cell.2/arm-B/base". Unset and empty both leave the plain
// name.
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
    // Subscribed before the cycle runs, since the single pose message expected below could
    // otherwise go out unheard.
    Inbox<tf2_msgs::TFMessage> tf("/tf");
    // One scripted sample and one read and write make one message with one transform, which is why
    // the counts below are exact.
    init_case.script.samples.push_back(kestrel_driver::fullSample());
    init_case.hw.read(ros::Time(1.0), ros::Duration(0.002));
    init_case.hw.write(ros::Time(1.0), ros::Duration(0.002));
    const std::vector<tf2_msgs::TFMessage> poses = tf.waitFor(1);
    ASSERT_EQ(poses.size(), 1u) << c.name;
    ASSERT_EQ(poses.front().transforms.size(), 1u) << c.name;
    EXPECT_EQ(poses.front().transforms.front().header.frame_id, c.prefix + "base") << c.name;
    EXPECT_EQ(poses.front().transforms.front().child_frame_id, c.prefix + "tool0_controller") << c.name;
    // The wrench handle names its frame on its own path, apart from the transform, so it has to be
    // checked for the prefix separately.
    EXPECT_EQ(init_case.hw.get<hardware_interface::ForceTorqueSensorInterface>()->getHandle("wrench").getFrameId(),
              c.prefix + "tool0_controller")
        << c.name;
  }
}

// Program-state reports are fed in by hand, and two results are followed: the one-shot reset
// request and the published topic. A reset needs a change to running plus a sample, while each
// report is published even when it repeats the last one.
TEST(ProgramState, EachStartResetsTheControllersOnceAndEveryReportIsPublished)
{
  InitCase c("program_state");
  c.complete();
  ASSERT_TRUE(c.init());

  // The callback runs on a spinner thread while the test body reads the vector, hence the lock.
  // Both are declared before the subscriber, so they outlive it.
  std::mutex mutex;
  std::vector<bool> published;
  ros::NodeHandle nh;
  ros::Subscriber sub = nh.subscribe<std_msgs::Bool>(
      "/program_state/node/robot_program_running", 10, [&](const std_msgs::BoolConstPtr& msg) {
        std::lock_guard<std::mutex> lock(mutex);
        published.push_back(msg->data);
      });
  // Waits up to 50 times 0.1 s, or 5 s, for the connection, because a report published before it
  // could be lost and shift the expected sequence.
  for (int i = 0; i < 50 && sub.getNumPublishers() == 0; ++i)
  {
    ros::Duration(0.1).sleep();
  }

  EXPECT_FALSE(c.hw.shouldResetControllers());
  c.hw.handleRobotProgramState(false);
  EXPECT_FALSE(c.hw.shouldResetControllers());
  // The second report repeats a state that already holds, so the two together must ask for one
  // reset, not two.
  c.hw.handleRobotProgramState(true);
  c.hw.handleRobotProgramState(true);
  EXPECT_TRUE(c.hw.isRobotProgramRunning());
  // The restart waits for a usable sample, so that the controllers start from where the arm is now.
  EXPECT_FALSE(c.hw.shouldResetControllers());
  c.script.samples.push_back(kestrel_driver::fullSample());
  c.hw.read(ros::Time(1.0), ros::Duration(0.002));
  // Asking consumes the request: the first call answers true and clears it, so the second answers
  // false.
  EXPECT_TRUE(c.hw.shouldResetControllers());
  EXPECT_FALSE(c.hw.shouldResetControllers());

  std_srvs::Trigger hand_back;
  // The service is served by this same process. The call blocks this thread, so it can complete
  // only because the spinner threads run the handler.
  ASSERT_TRUE(ros::service::call("/program_state/node/hand_back_control", hand_back));
  EXPECT_TRUE(hand_back.response.success);
  EXPECT_EQ(hand_back.response.message, "Deactivated control");
  EXPECT_FALSE(c.hw.isRobotProgramRunning());
  // Handing back twice is not an error: the second call also succeeds, with another message, and
  // causes no reset.
  ASSERT_TRUE(ros::service::call("/program_state/node/hand_back_control", hand_back));
  EXPECT_TRUE(hand_back.response.success);
  EXPECT_EQ(hand_back.response.message, "No control active. Nothing to do.");
  EXPECT_FALSE(c.hw.shouldResetControllers());
  // A start after the hand-back counts as a start.
  c.hw.handleRobotProgramState(true);
  EXPECT_TRUE(c.hw.shouldResetControllers());

  // The four direct reports in order: false, true, true, and the true after the hand-back. The
  // hand-back itself adds no entry, although it ends the running state.
  const std::vector<bool> expected = { false, true, true, true };
  for (int i = 0; i < 50; ++i)
  {
    {
      // The inner block releases the lock before the sleep; held through it, the callback could
      // not append and the wait would run out.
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
  // Must come before any NodeHandle is created. The spinner then delivers callbacks in the
  // background for the whole run, as the tests block in waits and service calls.
  ros::init(argc, argv, "hardware_interface_init_test");
  ros::AsyncSpinner spinner(2);
  spinner.start();
  return RUN_ALL_TESTS();
}
