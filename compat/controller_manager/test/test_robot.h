#ifndef CONTROLLER_MANAGER_TEST_TEST_ROBOT_H
#define CONTROLLER_MANAGER_TEST_TEST_ROBOT_H

#include <list>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <hardware_interface/controller_info.h>
#include <hardware_interface/joint_command_interface.h>
#include <hardware_interface/joint_state_interface.h>
#include <hardware_interface/robot_hw.h>

#include "event_log.h"

namespace controller_manager_test
{
/// Joints j1 and j2 on a state and a position interface, an EventLog, and a record of the switch calls.
class TestRobot : public hardware_interface::RobotHW
{
public:
  TestRobot()
  {
    for (std::size_t i = 0; i < 2; ++i)
    {
      const hardware_interface::JointStateHandle joint(names_[i], &position_[i], &velocity_[i], &effort_[i]);
      joint_state_interface_.registerHandle(joint);
      position_interface_.registerHandle(hardware_interface::JointHandle(joint, &command_[i]));
    }
    registerInterface(&joint_state_interface_);
    registerInterface(&position_interface_);
    registerInterface(&events);
  }

  bool checkForConflict(const std::list<hardware_interface::ControllerInfo>& info) const override
  {
    conflict_checks.push_back(names(info));
    return RobotHW::checkForConflict(info);
  }

  bool prepareSwitch(const std::list<hardware_interface::ControllerInfo>& start_list,
                     const std::list<hardware_interface::ControllerInfo>& stop_list) override
  {
    prepare_thread = std::this_thread::get_id();
    prepared = { names(start_list), names(stop_list) };
    return accept_switch;
  }

  void doSwitch(const std::list<hardware_interface::ControllerInfo>& start_list,
                const std::list<hardware_interface::ControllerInfo>& stop_list) override
  {
    do_switch_thread = std::this_thread::get_id();
    switched = { names(start_list), names(stop_list) };
    switched_start = start_list;
    events.events.emplace_back("doSwitch");
  }

  SwitchState switchResult() const override
  {
    ++switch_results;
    return switch_result;
  }

  SwitchState switchResult(const hardware_interface::ControllerInfo& controller) const override
  {
    const auto found = controller_results.find(controller.name);
    return found == controller_results.end() ? switch_result : found->second;
  }

  /// Names of the controllers of a list, in order.
  static std::vector<std::string> names(const std::list<hardware_interface::ControllerInfo>& list)
  {
    std::vector<std::string> result;
    for (const hardware_interface::ControllerInfo& info : list)
    {
      result.push_back(info.name);
    }
    return result;
  }

  /// What prepareSwitch() answers.
  bool accept_switch = true;
  /// What switchResult() answers, and switchResult(controller) for controllers not in controller_results.
  SwitchState switch_result = SwitchState::DONE;
  /// What switchResult(controller) answers, by controller name.
  std::map<std::string, SwitchState> controller_results;
  /// Names in the list of each checkForConflict(), in order.
  mutable std::vector<std::vector<std::string>> conflict_checks;
  /// Calls of switchResult() without a controller.
  mutable int switch_results = 0;
  /// Threads of the last prepareSwitch() and doSwitch().
  std::thread::id prepare_thread, do_switch_thread;
  /// Names in the start and stop lists of the last prepareSwitch() and doSwitch().
  std::vector<std::vector<std::string>> prepared, switched;
  /// The start list of the last doSwitch().
  std::list<hardware_interface::ControllerInfo> switched_start;
  /// The recording controllers' log.
  EventLog events;

private:
  const std::string names_[2] = { "j1", "j2" };
  double position_[2] = { 0.5, -0.5 };
  double velocity_[2] = {};
  double effort_[2] = {};
  double command_[2] = {};
  hardware_interface::JointStateInterface joint_state_interface_;
  hardware_interface::PositionJointInterface position_interface_;
};

}  // namespace controller_manager_test

#endif  // CONTROLLER_MANAGER_TEST_TEST_ROBOT_H
