#ifndef HARDWARE_INTERFACE_ROBOT_HW_H
#define HARDWARE_INTERFACE_ROBOT_HW_H

#include <list>
#include <map>
#include <set>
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

  /// True, after a warning per resource, if some resource is claimed by more than one controller of info.
  virtual bool checkForConflict(const std::list<ControllerInfo>& info) const
  {
    std::map<std::string, std::vector<std::string>> claimants;
    for (const ControllerInfo& controller : info)
    {
      for (const std::string& resource : claimedBy(controller))
      {
        claimants[resource].push_back(controller.name);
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

  /// Reads the robot's state into the handles' storage.
  virtual void read(const ros::Time& /*time*/, const ros::Duration& /*period*/)
  {
  }

  /// Sends the commands from the handles' storage to the robot.
  virtual void write(const ros::Time& /*time*/, const ros::Duration& /*period*/)
  {
  }

private:
  /// Every resource that controller claims, once, whatever the interface.
  static std::set<std::string> claimedBy(const ControllerInfo& controller)
  {
    std::set<std::string> resources;
    for (const InterfaceResources& claimed : controller.claimed_resources)
    {
      resources.insert(claimed.resources.begin(), claimed.resources.end());
    }
    return resources;
  }
};

}  // namespace hardware_interface

#endif  // HARDWARE_INTERFACE_ROBOT_HW_H
