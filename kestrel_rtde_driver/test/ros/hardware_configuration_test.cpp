// The hardware interface's parameters: what is read, the defaults, and the one ERROR that each refusal gives,
// under a ROS master.
#include "log_capture.h"
#include "parameter_case.h"

#include <kestrel_rtde_driver/ros/hardware_configuration.h>

#include <gtest/gtest.h>
#include <ros/ros.h>

#include <functional>
#include <string>
#include <vector>

using kestrel_driver::HardwareConfiguration;
using kestrel_driver::Parity;
using kestrel_driver::ToolVoltage;

namespace
{
/// Reads the case's configuration for a robot of six joints.
bool read(const ParameterCase& c, HardwareConfiguration& config)
{
  // The joint count given here is the one that the joint list's ERROR quotes.
  return kestrel_driver::readConfiguration(c.root_nh, c.robot_hw_nh, 6, config);
}

/// Reads the case's configuration, which is accepted without an ERROR when error is empty and refused with that
/// one ERROR otherwise.
void expectRead(const std::string& name, const ParameterCase& c, HardwareConfiguration& config,
                const std::string& error)
{
  // Must exist before the read, whose messages it is to hold.
  LogCapture log;
  EXPECT_EQ(read(c, config), error.empty()) << name;
  // Compares the whole list, so a second ERROR fails the case just as a missing or differently
  // worded one does.
  EXPECT_EQ(log.at(ros::console::levels::Error),
            error.empty() ? std::vector<std::string>{} : std::vector<std::string>{ error })
      << name;
}
}  // namespace

TEST(Configuration, StopsAtTheFirstMissingParameterWithItsResolvedName)
{
  struct Case
  {
    const char* name;
    // Runs on a fresh ParameterCase. The case's name becomes its namespace, which keeps the cases
    // apart on the one parameter server.
    std::function<void(ParameterCase&)> set_up;
    const char* missing;
  };
  // The cases give more and more parameters, so the names reported trace the order of reading:
  // with nothing set, script_file alone is reported although the others are missing too. A wrong
  // type counts as not given, as with the integer 3 for input_recipe_file. The integer 0 does not
  // switch tool communication off, so with the voltage given, tool_parity is the next one missed.
  const std::vector<Case> cases = {
    { "nothing_set", [](ParameterCase&) {}, "script_file" },
    { "script_only", [](ParameterCase& c) { c.param("script_file", "s"); }, "output_recipe_file" },
    { "files_only", [](ParameterCase& c) { c.files(); }, "tool_voltage" },
    { "file_of_wrong_type", [](ParameterCase& c) { c.files().param("input_recipe_file", 3); }, "input_recipe_file" },
    { "tool_flag_of_wrong_type_counts_as_on",
      [](ParameterCase& c) { c.files().param("use_tool_communication", 0).param("tool_voltage", 24); },
      "tool_parity" },
    { "baud_rate_missing", [](ParameterCase& c) { c.files().param("tool_voltage", 24).param("tool_parity", 0); },
      "tool_baud_rate" },
    { "tx_idle_chars_missing",
      [](ParameterCase& c) {
        // Gives the tool parameters that are read before tool_tx_idle_chars, so that the reading
        // gets as far as that one.
        c.files()
            .param("tool_voltage", 24)
            .param("tool_parity", 0)
            .param("tool_baud_rate", 115200)
            .param("tool_stop_bits", 1)
            .param("tool_rx_idle_chars", 2);
      },
      "tool_tx_idle_chars" },
  };
  for (const Case& c : cases)
  {
    ParameterCase parameters(c.name);
    c.set_up(parameters);
    HardwareConfiguration config;
    LogCapture log;
    EXPECT_FALSE(read(parameters, config)) << c.name;
    // The expected list has a single entry, so a reader that went on after the first gap and
    // reported the next one would fail.
    EXPECT_EQ(log.at(ros::console::levels::Error),
              std::vector<std::string>{ "Required parameter " + parameters.privateName(c.missing) + " not given." })
        << c.name;
  }
}

TEST(Configuration, TakesTheDefaultsAndTheGivenValues)
{
  ParameterCase defaults("defaults");
  defaults.complete().param("tool_stop_bits", 99);
  HardwareConfiguration config;
  // An ASSERT, since the values below mean nothing after a refused read.
  ASSERT_TRUE(read(defaults, config));
  EXPECT_EQ(config.driver.robot_ip, "127.0.0.1");
  EXPECT_EQ(config.driver.script_file, "/path/script");
  EXPECT_EQ(config.driver.output_recipe_file, "/path/out");
  EXPECT_EQ(config.driver.input_recipe_file, "/path/in");
  EXPECT_EQ(config.tf_prefix, "");
  EXPECT_EQ(config.driver.calibration_checksum, "");
  // Tool communication off: no tool parameter read, not even a bad one, and no settings.
  EXPECT_EQ(config.driver.tool_comm_setup, nullptr);
  EXPECT_EQ(config.joint_names, (std::vector<std::string>{ "j1", "j2", "j3", "j4", "j5", "j6" }));

  ParameterCase tool("tool");
  tool.everything();
  ASSERT_TRUE(read(tool, config));
  EXPECT_EQ(config.driver.robot_ip, "10.0.0.7");
  EXPECT_EQ(config.driver.calibration_checksum, "calib_12");
  // Stops the test here on null, because the next lines dereference the pointer.
  ASSERT_NE(config.driver.tool_comm_setup, nullptr);
  EXPECT_EQ(config.driver.tool_comm_setup->getToolVoltage(), ToolVoltage::_24V);
  EXPECT_EQ(config.driver.tool_comm_setup->getParity(), Parity::EVEN);
  EXPECT_EQ(config.driver.tool_comm_setup->getBaudRate(), 19200u);
  EXPECT_EQ(config.driver.tool_comm_setup->getStopBits(), 2u);
  EXPECT_EQ(config.driver.tool_comm_setup->getRxIdleChars(), 2.0f);
  EXPECT_EQ(config.driver.tool_comm_setup->getTxIdleChars(), 0.0f);
}

TEST(Configuration, RefusedToolValuesAreEachNamed)
{
  ParameterCase c("refused_tool_value");
  // The baud rate and stop bits are bad, while the other tool values are acceptable and must cause
  // no ERROR of their own. Unlike a missing parameter, a refused value does not end the reading,
  // so both are reported in one run.
  c.complete()
      .param("use_tool_communication", true)
      .param("tool_voltage", 12)
      .param("tool_parity", 1)
      .param("tool_baud_rate", -9600)
      .param("tool_stop_bits", 3)
      .param("tool_rx_idle_chars", 2)
      .param("tool_tx_idle_chars", 0);
  HardwareConfiguration config;
  LogCapture log;
  EXPECT_FALSE(read(c, config));
  const std::string prefix = "Tool parameter /refused_tool_value/node/";
  // The messages come in reading order and show the number as given: -9600 turned into an unsigned
  // 32-bit value first would read 4294957696.
  EXPECT_EQ(log.at(ros::console::levels::Error),
            (std::vector<std::string>{ prefix + "tool_baud_rate is -9600: Given data is out of range",
                                       prefix + "tool_stop_bits is 3: Given data is out of range" }));
}

TEST(Configuration, JointListNeedsSixNames)
{
  struct Case
  {
    const char* name;
    std::function<void(ParameterCase&)> set_up;
    std::string error;  // empty: accepted
  };
  // A value that is no list, such as 42, gets the same message as a missing one. Five names are
  // refused with both counts in the text, while seven are accepted, so six is a lower bound. Which
  // of the seven are kept is not checked here.
  const std::vector<Case> cases = {
    { "joints_missing", [](ParameterCase&) { ros::param::del("/joints_missing/hardware_interface/joints"); },
      "Cannot find required parameter /joints_missing/hardware_interface/joints on the parameter server." },
    { "joints_no_list", [](ParameterCase& c) { c.root_nh.setParam("hardware_interface/joints", 42); },
      "Cannot find required parameter /joints_no_list/hardware_interface/joints on the parameter server." },
    { "joints_five", [](ParameterCase& c) { c.joints({ "a", "b", "c", "d", "e" }); },
      "Parameter /joints_five/hardware_interface/joints names 5 joints, but the robot has 6." },
    { "joints_seven", [](ParameterCase& c) { c.joints({ "a", "b", "c", "d", "e", "f", "g" }); }, "" },
  };
  for (const Case& c : cases)
  {
    ParameterCase parameters(c.name);
    // Comes before set_up, which then spoils or replaces one parameter of a complete set, so an
    // ERROR can only stem from that one.
    parameters.complete();
    c.set_up(parameters);
    HardwareConfiguration config;
    expectRead(c.name, parameters, config, c.error);
  }
}

TEST(Configuration, FramePrefixMustBeAStringThatCanBeginAFrameName)
{
  struct Case
  {
    const char* name;
    std::function<void(ParameterCase&)> set_up;
    std::string prefix;  // when accepted
    std::string error;   // empty: accepted
  };
  const std::string allowed = "only letters, digits and '_', '-', '.', '/' may be part of a frame name.";
  // Unset and empty both give an empty prefix without an ERROR. A slash is refused at the front,
  // with a message of its own, but accepted further on, as in "cell.2/arm-B/". The number 7 is
  // refused rather than turned into the text "7".
  const std::vector<Case> cases = {
    { "prefix_unset", [](ParameterCase&) {}, "", "" },
    { "prefix_empty", [](ParameterCase& c) { c.param("tf_prefix", std::string()); }, "", "" },
    { "prefix_left", [](ParameterCase& c) { c.param("tf_prefix", std::string("left_")); }, "left_", "" },
    { "prefix_path", [](ParameterCase& c) { c.param("tf_prefix", std::string("cell.2/arm-B/")); }, "cell.2/arm-B/",
      "" },
    { "prefix_number", [](ParameterCase& c) { c.param("tf_prefix", 7); }, "", "must be a string." },
    { "prefix_list", [](ParameterCase& c) { c.param("tf_prefix", std::vector<std::string>{ "a" }); }, "",
      "must be a string." },
    { "prefix_rooted", [](ParameterCase& c) { c.param("tf_prefix", std::string("/left_")); }, "",
      "'/left_' cannot begin a frame name: it starts with '/'." },
    { "prefix_space", [](ParameterCase& c) { c.param("tf_prefix", std::string("left arm_")); }, "",
      "'left arm_' cannot begin a frame name: " + allowed },
    { "prefix_quote", [](ParameterCase& c) { c.param("tf_prefix", std::string("a\"b")); }, "",
      "'a\"b' cannot begin a frame name: " + allowed },
  };
  for (const Case& c : cases)
  {
    ParameterCase parameters(c.name);
    parameters.complete();
    c.set_up(parameters);
    HardwareConfiguration config;
    // The table holds just the end of each message, and the parameter's resolved name is put in
    // front here. An accepted case must pass an empty text without that beginning, since
    // expectRead takes a text that is not empty as a refusal.
    expectRead(c.name, parameters, config,
               c.error.empty() ? "" : "Parameter " + parameters.privateName("tf_prefix") + " " + c.error);
    // After a refusal the prefix is left unchecked, so the prefix column counts for accepted cases
    // alone.
    if (c.error.empty())
    {
      EXPECT_EQ(config.tf_prefix, c.prefix) << c.name;
    }
  }
}

int main(int argc, char** argv)
{
  ::testing::InitGoogleTest(&argc, argv);
  // Has to precede ros::start and the first node handle. GoogleTest has already taken its own
  // flags out of argv by now.
  ros::init(argc, argv, "hardware_configuration_test");
  // Started here rather than by the first node handle, which would shut the node down again with the last one.
  ros::start();
  // No spinner is needed, since parameter calls ask the master directly and wait for its answer
  // instead of going through a callback queue.
  return RUN_ALL_TESTS();
}
