/*
 * Carries one prepared controller switch through the control loop, spread over as many cycles as
 * the robot needs. prepare() must come after the start list is filled; carryOut() is then called
 * until it returns true. Its first call tells the robot, stops controllers and swaps in the new
 * running list, and advance() starts, holds or aborts the new ones by the robot's result.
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
      if (controller->isRunning())
      {
        controller->stopRequest(time);
      }
    }
    running_now.swap(running);
    started_at_ = time;
    told_ = true;
  }
  if (!start_asap)
  {
    // The whole switch is asked about once per cycle, also when it starts nothing.
    const SwitchState result = robot_hw.switchResult();
    for (ControllerBase* controller : start)
    {
      advance(*controller, result, time);
    }
    return settles(result, time);
  }
  bool finished = true;
  for (std::size_t i = 0; i < start.size(); ++i)
  {
    // Without this check a controller that has already started would get startRequest() again in
    // each cycle spent waiting for the others.
    if (!settled_[i])
    {
      settled_[i] = advance(*start[i], robot_hw.switchResult(start_info[i]), time);
      finished = finished && settled_[i];
    }
  }
  return finished;
}

void ControllerSwitch::prepare()
{
  // Sized from start here, because carryOut() indexes settled_ by position in start.
  settled_.assign(start.size(), false);
  told_ = false;
}

bool ControllerSwitch::advance(ControllerBase& controller, SwitchState result, const ros::Time& time)
{
  // DONE is tested before the timeout, so a result that arrives late still starts the controller.
  if (result == SwitchState::DONE)
  {
    controller.startRequest(time);
  }
  else if (settles(result, time))
  {
    controller.abortRequest(time);
  }
  else
  {
    controller.waitRequest(time);
  }
  return settles(result, time);
}

bool ControllerSwitch::settles(SwitchState result, const ros::Time& time) const
{
  // A timeout of 0 waits without limit.
  return result != SwitchState::ONGOING || (timeout > 0.0 && (time - started_at_).toSec() > timeout);
}

}  // namespace controller_manager
