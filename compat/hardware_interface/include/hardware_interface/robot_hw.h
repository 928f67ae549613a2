#ifndef HARDWARE_INTERFACE_ROBOT_HW_H
#define HARDWARE_INTERFACE_ROBOT_HW_H

#include <list>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <ros/console.h>
#include <ros/duration.h>
#include <ros/node_handle.h>
#include <ros/time.h>

#include <hardware_interface/controller_info.h>
#include <hardware_interface/internal/interface_manager.h>

namespace hardware_interface
{
/// A robot as the controller manager sees it: its interfaces plus the hooks of the control loop.
class RobotHW : public InterfaceManager
{
public:
  ~RobotHW() override = default;

  /// Sets the robot up from its parameters; false if it cannot run.
  virtual bool init(ros::NodeHandle& /*root_nh*/, ros::NodeHandle& /*robot_hw_nh*/)
  {
    return true;
  }

  /// True, after a warning per resource, if some resource is claimed more than once among the controllers of
  /// info: by two controllers, or by one through two interfaces.
  virtual bool checkForConflict(const std::list<ControllerInfo>& info) const
  {
    std::map<std::string, std::vector<std::string>> claimants;
    for (const ControllerInfo& controller : info)
    {
      for (const InterfaceResources& claimed : controller.claimed_resources)
      {
        for (const std::string& resource : claimed.resources)
        {
          claimants[resource].push_back(controller.name);
        }
      }
    }
    bool conflict = false;
    for (const auto& entry : claimants)
    {
      if (entry.second.size() > 1)
      {
        std::ostringstream names;
        const char* separator = "";
        for (const std::string& name : entry.second)
        {
          names << separator << "'" << name << "'";
          separator = ", ";
        }
        ROS_WARN_STREAM("Resource conflict on '" << entry.first << "': claimed by controllers " << names.str() << ".");
        conflict = true;
      }
    }
    return conflict;
  }

  /// Checks, outside the control loop, whether the switch can be done; false refuses it.
  virtual bool prepareSwitch(const std::list<ControllerInfo>& /*start_list*/,
                             const std::list<ControllerInfo>& /*stop_list*/)
  {
    return true;
  }

  /// Carries out an accepted switch, inside the control loop.
  virtual void doSwitch(const std::list<ControllerInfo>& /*start_list*/,
                        const std::list<ControllerInfo>& /*stop_list*/)
  {
  }

  /// How far a switch has come.
  enum class SwitchState
  {
    DONE,
    ONGOING,
    ERROR
  };

  /// How far the last doSwitch() has come on the robot; the controller manager starts the controllers once DONE.
  virtual SwitchState switchResult() const
  {
    return SwitchState::DONE;
  }

  /// How far the last doSwitch() has come for controller.
  virtual SwitchState switchResult(const ControllerInfo& /*controller*/) const
  {
    return SwitchState::DONE;
  }

  /// Reads the robot's state into the handles' storage.
  virtual void read(const ros::Time& /*time*/, const ros::Duration& /*period*/)
  {
  }

  /// Sends the commands from the handles' storage to the robot.
  virtual void write(const ros::Time& /*time*/, const ros::Duration& /*period*/)
  {
  }
};

/// How robots are shared between their owners.
typedef std::shared_ptr<RobotHW> RobotHWSharedPtr;

}  // namespace hardware_interface

#endif  // HARDWARE_INTERFACE_ROBOT_HW_H
