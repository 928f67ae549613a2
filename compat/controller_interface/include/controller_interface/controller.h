#ifndef CONTROLLER_INTERFACE_CONTROLLER_H
#define CONTROLLER_INTERFACE_CONTROLLER_H

#include <string>

#include <ros/console.h>
#include <ros/node_handle.h>

#include <controller_interface/controller_base.h>
#include <hardware_interface/internal/demangle_symbol.h>
#include <hardware_interface/robot_hw.h>

namespace controller_interface
{
/// A controller that works through one hardware interface of type T.
template <class T>
class Controller : public ControllerBase
{
public:
  /// Sets the controller up on hw with its own parameters; the default accepts.
  virtual bool init(T* /*hw*/, ros::NodeHandle& /*controller_nh*/)
  {
    return true;
  }

  /// Sets the controller up on hw with the manager's and its own parameters; the default accepts.
  virtual bool init(T* /*hw*/, ros::NodeHandle& /*root_nh*/, ros::NodeHandle& /*controller_nh*/)
  {
    return true;
  }

protected:
  /// Finds T on robot_hw, runs both init()s and records what they claimed as exactly one entry
  /// (also when nothing was claimed, so that the entry names the interface the controller uses).
  bool initRequest(hardware_interface::RobotHW* robot_hw, ros::NodeHandle& root_nh, ros::NodeHandle& controller_nh,
                   ClaimedResources& claimed_resources) override
  {
    if (isInitialized())
    {
      ROS_ERROR("This controller is set up already; it cannot be initialized twice.");
      return false;
    }
    const std::string type = getHardwareInterfaceType();
    T* hw = robot_hw->get<T>();
    if (hw == nullptr)
    {
      ROS_ERROR_STREAM("This controller requires a hardware interface of type '"
                       << type << "'. Make sure this is registered in the hardware_interface::RobotHW class.");
      return false;
    }
    // Claims left by another controller's set-up must not count as this one's.
    hw->clearClaims();
    if (!init(hw, controller_nh) || !init(hw, root_nh, controller_nh))
    {
      return false;
    }
    claimed_resources.assign(1, hardware_interface::InterfaceResources(type, hw->getClaims()));
    hw->clearClaims();
    state_ = INITIALIZED;
    return true;
  }

  /// The type name of T, as the claims of this controller name it.
  std::string getHardwareInterfaceType() const
  {
    return hardware_interface::internal::demangledTypeName<T>();
  }
};

}  // namespace controller_interface

#endif  // CONTROLLER_INTERFACE_CONTROLLER_H
