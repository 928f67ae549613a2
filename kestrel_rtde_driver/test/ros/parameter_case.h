#ifndef KESTREL_RTDE_DRIVER_TEST_ROS_PARAMETER_CASE_H
#define KESTREL_RTDE_DRIVER_TEST_ROS_PARAMETER_CASE_H

#include <ros/ros.h>

#include <string>
#include <vector>

/// A namespace of its own per case: its parameters, and the hardware interface's two node handles on it, "/<name>"
/// and "/<name>/node". Deletes the parameters when it goes.
class ParameterCase
{
public:
  explicit ParameterCase(const std::string& name) : root_nh("/" + name), robot_hw_nh("/" + name + "/node")
  {
  }
  ~ParameterCase()
  {
    ros::param::del(root_nh.getNamespace());
  }

  /// The three file parameters.
  ParameterCase& files()
  {
    robot_hw_nh.setParam("script_file", "/path/script");
    robot_hw_nh.setParam("output_recipe_file", "/path/out");
    robot_hw_nh.setParam("input_recipe_file", "/path/in");
    return *this;
  }
  /// The files, tool communication off, six joints: everything the configuration needs.
  ParameterCase& complete()
  {
    files();
    robot_hw_nh.setParam("use_tool_communication", false);
    return joints({ "j1", "j2", "j3", "j4", "j5", "j6" });
  }
  /// Everything, with an address, a calibration checksum and tool communication on: 24 V, even parity, 19200 baud,
  /// 2 stop bits, 2 and 0 idle characters.
  ParameterCase& everything()
  {
    complete()
        .param("robot_ip", "10.0.0.7")
        .param("kinematics/hash", "calib_12")
        .param("use_tool_communication", true)
        .param("tool_voltage", 24)
        .param("tool_parity", 2)
        .param("tool_baud_rate", 19200)
        .param("tool_stop_bits", 2)
        .param("tool_rx_idle_chars", 2);
    return param("tool_tx_idle_chars", 0);
  }
  /// A private parameter.
  template <typename T>
  ParameterCase& param(const std::string& name, const T& value)
  {
    robot_hw_nh.setParam(name, value);
    return *this;
  }
  ParameterCase& joints(const std::vector<std::string>& names)
  {
    root_nh.setParam("hardware_interface/joints", names);
    return *this;
  }

  /// The resolved name of a private parameter.
  std::string privateName(const std::string& name) const
  {
    return robot_hw_nh.resolveName(name);
  }

  ros::NodeHandle root_nh;
  ros::NodeHandle robot_hw_nh;
};

#endif
