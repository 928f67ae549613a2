#ifndef CONTROLLER_INTERFACE_MULTI_INTERFACE_CONTROLLER_H
#define CONTROLLER_INTERFACE_MULTI_INTERFACE_CONTROLLER_H

#include <sstream>
#include <string>

#include <ros/console.h>
#include <ros/node_handle.h>

#include <controller_interface/controller_base.h>
#include <hardware_interface/hardware_interface.h>
#include <hardware_interface/interface_resources.h>
#include <hardware_interface/internal/demangle_symbol.h>
#include <hardware_interface/robot_hw.h>

namespace controller_interface
{
/// A controller that works through several hardware interfaces, of the types Interfaces.
///
/// init() gets a robot that offers only those of Interfaces that the real robot has. Unless optional interfaces
/// are allowed, the set-up is refused when one is missing.
template <class... Interfaces>
class MultiInterfaceController : public ControllerBase
{
public:
  /// With allow_optional_interfaces, a robot that lacks some of Interfaces is accepted too.
  MultiInterfaceController(bool allow_optional_interfaces = false)
    : allow_optional_interfaces_(allow_optional_interfaces)
  {
  }

  /// Sets the controller up on robot_hw (the interfaces it uses) with its own parameters; the default accepts.
  virtual bool init(hardware_interface::RobotHW* /*robot_hw*/, ros::NodeHandle& /*controller_nh*/)
  {
    return true;
  }

  /// Sets the controller up on robot_hw with the manager's and its own parameters; the default accepts.
  virtual bool init(hardware_interface::RobotHW* /*robot_hw*/, ros::NodeHandle& /*root_nh*/,
                    ros::NodeHandle& /*controller_nh*/)
  {
    return true;
  }

protected:
  /// Checks the interfaces, runs both init()s on the robot of those found and records one entry per interface
  /// found, with what was claimed through it.
  bool initRequest(hardware_interface::RobotHW* robot_hw, ros::NodeHandle& root_nh, ros::NodeHandle& controller_nh,
                   ClaimedResources& claimed_resources) override
  {
    if (isInitialized())
    {
      ROS_ERROR("This controller is set up already; it cannot be initialized twice.");
      return false;
    }
    if (!allow_optional_interfaces_ && !hasRequiredInterfaces(robot_hw))
    {
      return false;
    }
    // Claims left by another controller's set-up must not count as this one's.
    forEachInterface(robot_hw,
                     [](hardware_interface::HardwareInterface* hw, const std::string& /*type*/) { hw->clearClaims(); });
    const int registered[] = { 0, registerUsedInterface<Interfaces>(robot_hw)... };
    (void)registered;
    if (!init(&robot_hw_ctrl_, controller_nh) || !init(&robot_hw_ctrl_, root_nh, controller_nh))
    {
      return false;
    }
    ClaimedResources claims;
    forEachInterface(robot_hw, [&claims](hardware_interface::HardwareInterface* hw, const std::string& type) {
      claims.emplace_back(type, hw->getClaims());
      hw->clearClaims();
    });
    claimed_resources.swap(claims);
    state_ = INITIALIZED;
    return true;
  }

  /// True if robot_hw has each of Interfaces; otherwise false, after an error naming those it lacks.
  static bool hasRequiredInterfaces(hardware_interface::RobotHW* robot_hw)
  {
    std::ostringstream missing;
    const bool found[] = { true, hasInterface<Interfaces>(robot_hw, missing)... };
    for (bool f : found)
    {
      if (!f)
      {
        ROS_ERROR_STREAM("This controller requires the hardware interfaces" << missing.str()
                                                                             << ", which the robot does not offer.");
        return false;
      }
    }
    return true;
  }

  /// The robot that init() gets: the interfaces of Interfaces that the real robot has.
  hardware_interface::RobotHW robot_hw_ctrl_;
  /// Whether a robot may lack some of Interfaces.
  bool allow_optional_interfaces_;

private:
  /// True if robot_hw has T; otherwise false, and T's name is added to missing.
  template <class T>
  static bool hasInterface(hardware_interface::RobotHW* robot_hw, std::ostringstream& missing)
  {
    if (robot_hw->get<T>() != nullptr)
    {
      return true;
    }
    missing << " '" << hardware_interface::internal::demangledTypeName<T>() << "'";
    return false;
  }

  /// Calls visit with each of Interfaces that robot_hw has, and its type name, in the order of Interfaces.
  template <class Visit>
  static void forEachInterface(hardware_interface::RobotHW* robot_hw, Visit visit)
  {
    const int visited[] = { 0, visitInterface<Interfaces>(robot_hw, visit)... };
    (void)visited;
  }

  /// Calls visit with robot_hw's T, if it has one.
  template <class T, class Visit>
  static int visitInterface(hardware_interface::RobotHW* robot_hw, Visit& visit)
  {
    if (T* hw = robot_hw->get<T>())
    {
      visit(hw, hardware_interface::internal::demangledTypeName<T>());
    }
    return 0;
  }

  /// Registers robot_hw's T on robot_hw_ctrl_, if it has one.
  template <class T>
  int registerUsedInterface(hardware_interface::RobotHW* robot_hw)
  {
    if (T* hw = robot_hw->get<T>())
    {
      robot_hw_ctrl_.registerInterface(hw);
    }
    return 0;
  }
};

}  // namespace controller_interface

#endif  // CONTROLLER_INTERFACE_MULTI_INTERFACE_CONTROLLER_H
