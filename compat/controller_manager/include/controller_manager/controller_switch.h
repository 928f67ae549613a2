#ifndef CONTROLLER_MANAGER_CONTROLLER_SWITCH_H
#define CONTROLLER_MANAGER_CONTROLLER_SWITCH_H

#include <list>
#include <vector>

#include <ros/time.h>

#include <controller_interface/controller_base.h>
#include <hardware_interface/controller_info.h>
#include <hardware_interface/robot_hw.h>

namespace controller_manager
{
/// A switch of controllers as a service thread prepares it and the control loop carries it out.
struct ControllerSwitch
{
  /// What the robot is told about the controllers that start.
  std::list<hardware_interface::ControllerInfo> start_list;
  /// What the robot is told about the controllers that stop.
  std::list<hardware_interface::ControllerInfo> stop_list;
  /// The controllers that start, in update order.
  std::vector<controller_interface::ControllerBase*> start;
  /// The controllers that stop.
  std::vector<controller_interface::ControllerBase*> stop;
  /// Every controller that runs once the switch is done, in update order.
  std::vector<controller_interface::ControllerBase*> running;

  /// On the control loop: tells the robot, stops, then starts, and swaps `running` into running_now.
  /// Allocates nothing; afterwards `running` holds the controllers that ran before.
  void carryOut(hardware_interface::RobotHW& robot_hw, const ros::Time& time,
                std::vector<controller_interface::ControllerBase*>& running_now);
};

}  // namespace controller_manager

#endif  // CONTROLLER_MANAGER_CONTROLLER_SWITCH_H
