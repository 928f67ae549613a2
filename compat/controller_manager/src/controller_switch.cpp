#include <controller_manager/controller_switch.h>

namespace controller_manager
{
void ControllerSwitch::carryOut(hardware_interface::RobotHW& robot_hw, const ros::Time& time,
                                std::vector<controller_interface::ControllerBase*>& running_now)
{
  robot_hw.doSwitch(start_list, stop_list);
  for (controller_interface::ControllerBase* controller : stop)
  {
    controller->stopRequest(time);
  }
  for (controller_interface::ControllerBase* controller : start)
  {
    controller->startRequest(time);
  }
  running_now.swap(running);
}

}  // namespace controller_manager
