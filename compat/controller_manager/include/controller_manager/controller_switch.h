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
/// A switch of controllers as a service thread prepares it and the control loop carries it out, over as many
/// cycles as the robot takes to switch.
struct ControllerSwitch
{
  /// What the robot is told about the controllers that start; a controller restarted by the switch is in neither
  /// list.
  std::list<hardware_interface::ControllerInfo> start_list;
  /// What the robot is told about the controllers that stop.
  std::list<hardware_interface::ControllerInfo> stop_list;
  /// The controllers that start, restarted ones included.
  std::vector<controller_interface::ControllerBase*> start;
  /// What start_asap asks the robot about, per controller of start.
  std::vector<hardware_interface::ControllerInfo> start_info;
  /// The controllers that stop, restarted ones included.
  std::vector<controller_interface::ControllerBase*> stop;
  /// Every controller that runs once the switch is done, in update order.
  std::vector<controller_interface::ControllerBase*> running;
  /// Start each controller as soon as the robot's switchResult() for it is DONE, not all once the whole switch is.
  bool start_asap = false;
  /// Seconds after which controllers still not started are aborted; 0 or less: no limit.
  double timeout = 0.0;

  /// On the control loop, each cycle until it returns true. The first call tells the robot, stops, and swaps
  /// `running` into running_now (afterwards `running` holds the controllers that ran before). Then, once per
  /// cycle, asks the robot's switchResult() (with start_asap, switchResult(info) of each controller not yet
  /// started) and starts the controllers on DONE, aborts them on ERROR or past the timeout and lets them wait
  /// otherwise. True once that has started or aborted them all. Allocates nothing.
  bool carryOut(hardware_interface::RobotHW& robot_hw, const ros::Time& time,
                std::vector<controller_interface::ControllerBase*>& running_now);

  /// Off the loop, once the lists are complete: readies the switch's own bookkeeping.
  void prepare();

private:
  /// Starts, aborts or lets controller wait as result says (or the timeout, counted from started_at_); true if
  /// it was started or aborted.
  bool advance(controller_interface::ControllerBase& controller, hardware_interface::RobotHW::SwitchState result,
               const ros::Time& time);
  /// True on DONE, on ERROR and past the timeout: the controllers are then started or aborted.
  bool settles(hardware_interface::RobotHW::SwitchState result, const ros::Time& time) const;

  /// Per controller of start: started or aborted by this switch.
  std::vector<char> settled_;

  /// The robot has been told and the controllers to stop are stopped.
  bool told_ = false;
  /// When the loop took the switch.
  ros::Time started_at_;
};

}  // namespace controller_manager

#endif  // CONTROLLER_MANAGER_CONTROLLER_SWITCH_H
