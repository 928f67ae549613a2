#ifndef KESTREL_RTDE_DRIVER_ROS_HARDWARE_CONFIGURATION_H
#define KESTREL_RTDE_DRIVER_ROS_HARDWARE_CONFIGURATION_H

#include <kestrel_rtde_driver/kestrel/tool_communication.h>

#include <ros/node_handle.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace kestrel_driver
{
/// The hardware interface's parameters, read and checked before anything connects.
struct HardwareConfiguration
{
  std::string robot_ip;                            ///< "robot_ip", default 127.0.0.1
  std::string script_file;                         ///< "script_file", required
  std::string output_recipe_file;                  ///< "output_recipe_file", required
  std::string input_recipe_file;                   ///< "input_recipe_file", required
  std::string tf_prefix;                           ///< "tf_prefix", default empty; begins every frame name
  std::unique_ptr<ToolCommSetup> tool_comm_setup;  ///< the "tool_*" settings; null when "use_tool_communication" is off
  std::string calibration_checksum;                ///< "kinematics/hash", default empty
  std::vector<std::string> joint_names;            ///< "hardware_interface/joints" of the root namespace
};

/// Reads the private parameters from robot_hw_nh and the joint names from root_nh into config, which needs at
/// least joint_count of them. False when one is missing or refused, after an ERROR naming it (one for every
/// refused tool value). Not real-time safe: asks the parameter server.
bool readConfiguration(const ros::NodeHandle& root_nh, const ros::NodeHandle& robot_hw_nh, size_t joint_count,
                       HardwareConfiguration& config);
}  // namespace kestrel_driver

#endif
