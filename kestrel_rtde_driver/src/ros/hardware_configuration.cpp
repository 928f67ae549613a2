#include <kestrel_rtde_driver/ros/hardware_configuration.h>

#include <kestrel_rtde_driver/ros/frame_prefix.h>

#include <ros/console.h>

#include <functional>
#include <stdexcept>
#include <utility>

namespace kestrel_driver
{
namespace
{
/// The text of every refused tool setting.
const std::string kOutOfRange = "Given data is out of range";

/// Reads a parameter that has no default; false, after an ERROR naming it, when it is not given.
template <typename T>
bool readRequired(const ros::NodeHandle& nh, const std::string& name, T& value)
{
  if (nh.getParam(name, value))
  {
    return true;
  }
  ROS_ERROR_STREAM("Required parameter " << nh.resolveName(name) << " not given.");
  return false;
}

/// Reads the optional frame prefix; false, after an ERROR naming the parameter, when it is no string or cannot begin
/// a frame name.
bool readFramePrefix(const ros::NodeHandle& nh, std::string& prefix)
{
  const std::string name = "tf_prefix";
  prefix.clear();
  if (nh.hasParam(name) && !nh.getParam(name, prefix))
  {
    ROS_ERROR_STREAM("Parameter " << nh.resolveName(name) << " must be a string.");
    return false;
  }
  const std::string error = framePrefixError(prefix);
  if (!error.empty())
  {
    ROS_ERROR_STREAM("Parameter " << nh.resolveName(name) << " '" << prefix << "' cannot begin a frame name: " << error
                                  << ".");
    return false;
  }
  return true;
}

/// The setting that a tool parameter's value gives; throws std::runtime_error when the value is refused.
using ToolSetter = std::function<void(ToolCommSetup&, int)>;

/// A value for an unsigned setting; negative ones are refused as they were given, not as their wrapped form.
uint32_t unsignedSetting(const int value)
{
  if (value < 0)
  {
    throw std::runtime_error(kOutOfRange);
  }
  return static_cast<uint32_t>(value);
}

/// Fills the tool settings from the tool parameters, in the order the settings depend on. False when one is not
/// given, or after an ERROR for every one whose value is refused, naming it and its value.
bool readToolCommSetup(const ros::NodeHandle& nh, ToolCommSetup& setup)
{
  const std::pair<const char*, ToolSetter> settings[] = {
    { "tool_voltage", [](ToolCommSetup& s, int v) { s.setToolVoltage(static_cast<ToolVoltage>(v)); } },
    { "tool_parity", [](ToolCommSetup& s, int v) { s.setParity(static_cast<Parity>(v)); } },
    { "tool_baud_rate", [](ToolCommSetup& s, int v) { s.setBaudRate(unsignedSetting(v)); } },
    { "tool_stop_bits", [](ToolCommSetup& s, int v) { s.setStopBits(unsignedSetting(v)); } },
    { "tool_rx_idle_chars", [](ToolCommSetup& s, int v) { s.setRxIdleChars(static_cast<float>(v)); } },
    { "tool_tx_idle_chars", [](ToolCommSetup& s, int v) { s.setTxIdleChars(static_cast<float>(v)); } },
  };
  bool accepted = true;
  for (const auto& setting : settings)
  {
    int value = 0;
    if (!readRequired(nh, setting.first, value))
    {
      return false;
    }
    try
    {
      setting.second(setup, value);
    }
    catch (const std::runtime_error& e)
    {
      const std::string reason = e.what();
      ROS_ERROR_STREAM("Tool parameter " << nh.resolveName(setting.first) << " is " << value << ": " << kOutOfRange
                                         << (reason == kOutOfRange ? "" : " (" + reason + ")"));
      accepted = false;
    }
  }
  return accepted;
}

/// Reads the joint names; false, after an ERROR naming the parameter, when they are missing or too few.
bool readJointNames(const ros::NodeHandle& root_nh, const size_t joint_count, std::vector<std::string>& names)
{
  const std::string name = "hardware_interface/joints";
  if (!root_nh.getParam(name, names))
  {
    ROS_ERROR_STREAM("Cannot find required parameter " << root_nh.resolveName(name) << " on the parameter server.");
    return false;
  }
  if (names.size() < joint_count)
  {
    ROS_ERROR_STREAM("Parameter " << root_nh.resolveName(name) << " names " << names.size()
                                  << " joints, but the robot has " << joint_count << ".");
    return false;
  }
  return true;
}
}  // namespace

bool readConfiguration(const ros::NodeHandle& root_nh, const ros::NodeHandle& robot_hw_nh, const size_t joint_count,
                       HardwareConfiguration& config)
{
  robot_hw_nh.param<std::string>("robot_ip", config.driver.robot_ip, "127.0.0.1");
  if (!readRequired(robot_hw_nh, "script_file", config.driver.script_file) ||
      !readRequired(robot_hw_nh, "output_recipe_file", config.driver.output_recipe_file) ||
      !readRequired(robot_hw_nh, "input_recipe_file", config.driver.input_recipe_file) ||
      !readFramePrefix(robot_hw_nh, config.tf_prefix))
  {
    return false;
  }
  config.driver.tool_comm_setup.reset();
  if (robot_hw_nh.param("use_tool_communication", true))
  {
    config.driver.tool_comm_setup.reset(new ToolCommSetup());
    if (!readToolCommSetup(robot_hw_nh, *config.driver.tool_comm_setup))
    {
      return false;
    }
  }
  robot_hw_nh.param<std::string>("kinematics/hash", config.driver.calibration_checksum, "");
  return readJointNames(root_nh, joint_count, config.joint_names);
}
}  // namespace kestrel_driver
