#ifndef KESTREL_RTDE_DRIVER_ROS_HARDWARE_CONFIGURATION_H
#define KESTREL_RTDE_DRIVER_ROS_HARDWARE_CONFIGURATION_H

#include <kestrel_rtde_driver/kestrel/driver_settings.h>

#include <ros/node_handle.h>

#include <cstddef>
#include <string>
#include <vector>

namespace kestrel_driver
{
/// The hardware interface's parameters, read and checked before anything connects.
struct HardwareConfiguration
{
  /// What the driver is built from, handed to it whole: "robot_ip" (default 127.0.0.1), "script_file",
  /// "output_recipe_file", "input_recipe_file" (required), the "tool_*" settings (null when
  /// "use_tool_communication" is off) and "kinematics/hash" (default empty). The hardware interface adds the
  /// program-state callback and the fields that it reads.
  DriverSettings driver;
  std::string tf_prefix;                 ///< "tf_prefix", default empty; begins every frame name
  std::vector<std::string> joint_names;  ///< "hardware_interface/joints" of the root namespace
};

/// Reads the private parameters from robot_hw_nh and the joint names from root_nh into config, which needs at
/// least joint_count of them. False when one is missing or refused, after an ERROR naming it (one for every
/// refused tool value). Not real-time safe: asks the parameter server.
bool readConfiguration(const ros::NodeHandle& root_nh, const ros::NodeHandle& robot_hw_nh, size_t joint_count,
                       HardwareConfiguration& config);
}  // namespace kestrel_driver

#endif
