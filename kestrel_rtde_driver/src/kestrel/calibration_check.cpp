/*
 * Compares the calibration checksum the robot reports with the one the description was made for
 * and logs the result, adding the command that writes a matching kinematics file unless the two
 * agree. check() stores the checksum and the outcome, which robotChecksum() and outcome() return,
 * also to callers on other threads. It can run again, and each run replaces what the previous one
 * stored.
 */
#include <kestrel_rtde_driver/kestrel/calibration_check.h>

#include <ros/console.h>

namespace kestrel_driver
{
std::string calibrationCommand(const std::string& robot_ip, const std::string& file)
{
  return "rosrun kestrel_rtde_driver read_calibration --robot_ip " + robot_ip + " --output " + file;
}

CalibrationCheck::CalibrationCheck(std::string expected, std::string robot_ip)
  : expected_(std::move(expected)), robot_ip_(std::move(robot_ip)), outcome_(CalibrationMatch::NOT_CHECKED)
{
}

void CalibrationCheck::check(const std::string& robot_checksum)
{
  {
    // The mutex guards just the string and is released before the logging, so robotChecksum() does
    // not wait for that.
    std::lock_guard<std::mutex> lock(mutex_);
    robot_checksum_ = robot_checksum;
  }
  const std::string command = calibrationCommand(robot_ip_, "my_robot_calibration.yaml");
  // Tested first, as an empty expected checksum would otherwise differ from the robot's and log an
  // error instead of a hint.
  if (expected_.empty())
  {
    outcome_.store(CalibrationMatch::NOT_GIVEN, std::memory_order_relaxed);
    ROS_INFO("No calibration checksum given (kinematics/hash): the description may not match the robot, whose "
             "calibration checksum is %s. For one that does: %s, then launch with "
             "kinematics_config:=my_robot_calibration.yaml",
             robot_checksum.c_str(), command.c_str());
  }
  else if (expected_ == robot_checksum)
  {
    outcome_.store(CalibrationMatch::MATCHES, std::memory_order_relaxed);
    ROS_INFO("The robot's calibration checksum %s matches the description's (kinematics/hash)", robot_checksum.c_str());
  }
  else
  {
    outcome_.store(CalibrationMatch::DIFFERS, std::memory_order_relaxed);
    ROS_ERROR("The robot reports calibration checksum %s, but the description was made for %s (kinematics/hash): "
              "poses planned on it miss the robot's by its calibration. Write a kinematics file that matches: %s, "
              "then launch with kinematics_config:=my_robot_calibration.yaml",
              robot_checksum.c_str(), expected_.c_str(), command.c_str());
  }
}

CalibrationMatch CalibrationCheck::outcome() const
{
  return outcome_.load(std::memory_order_relaxed);
}

std::string CalibrationCheck::robotChecksum() const
{
  std::lock_guard<std::mutex> lock(mutex_);
  return robot_checksum_;
}
}  // namespace kestrel_driver
