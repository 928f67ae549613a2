/*
 * Carries out one controller switch over several control cycles. The first carryOut() after
 * prepare() has the robot switch and stops controllers; that call and later ones ask the robot for
 * its result until each controller to start is started or aborted, which settled_ records.
 * prepare() must come first, as carryOut() indexes settled_ by position in start.
 */
#include <controller_manager/controller_switch.h>

namespace controller_manager
{
using controller_interface::ControllerBase;
using SwitchState = hardware_interface::RobotHW::SwitchState;

bool ControllerSwitch::carryOut(hardware_interface::RobotHW& robot_hw, const ros::Time& time,
                                std::vector<ControllerBase*>& running_now)
{
  if (!told_)
  {
    robot_hw.doSwitch(start_list, stop_list);
    for (ControllerBase* controller : stop)
    {
      controller->stopRequest(time);
    }
    running_now.swap(running);
    started_at_ = time;
    told_ = true;
  }
  bool finished = true;
  auto info = start_list.begin();
  for (std::size_t i = 0; i < start.size(); ++i, ++info)
  {
    if (!settled_[i])
    {
      settled_[i] = advance(*start[i], start_asap ? robot_hw.switchResult(*info) : robot_hw.switchResult(), time);
      finished = finished && settled_[i];
    }
  }
  return finished;
}

void ControllerSwitch::prepare()
{
  settled_.assign(start.size(), false);
  told_ = false;
}

bool ControllerSwitch::advance(ControllerBase& controller, SwitchState result, const ros::Time& time)
{
  if (result == SwitchState::DONE)
  {
    controller.startRequest(time);
    return true;
  }
  // A timeout of 0 waits without limit; with 0.1 and cycles of 2 ms, a controller is aborted after
  // about 50 cycles.
  if (result == SwitchState::ERROR || (timeout > 0.0 && (time - started_at_).toSec() > timeout))
  {
    controller.abortRequest(time);
    return true;
  }
  controller.waitRequest(time);
  return false;
}

}  // namespace controller_manager
