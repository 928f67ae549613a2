#ifndef KESTREL_CONTROLLERS_TRAJECTORY_JOINTS_H
#define KESTREL_CONTROLLERS_TRAJECTORY_JOINTS_H

#include <kestrel_controllers/robot_status.h>
#include <kestrel_controllers/scaled_joint_command_interface.h>
#include <kestrel_controllers/trajectory_point.h>

#include <hardware_interface/joint_command_interface.h>
#include <ros/console.h>
#include <ros/node_handle.h>

#include <string>
#include <utility>
#include <vector>

namespace kestrel_controllers
{
/// The speed scaling that a plain joint handle moves at: full speed.
inline double speedScalingOf(const hardware_interface::JointHandle& /*handle*/)
{
  return 1.0;
}
/// The speed scaling that a scaled joint handle reports.
inline double speedScalingOf(const ScaledJointHandle& handle)
{
  return handle.getScalingFactor();
}
/// The robot's status behind a plain joint handle: unknown.
inline const RobotStatus* robotStatusOf(const hardware_interface::JointHandle& /*handle*/)
{
  return nullptr;
}
/// The robot's status behind a scaled joint handle, where the hardware reports it.
inline const RobotStatus* robotStatusOf(const ScaledJointHandle& handle)
{
  return handle.getRobotStatus();
}

/// The joints of a trajectory controller on `Interface`, whatever they take as command: claims them, measures them
/// and tells the speed scaling and the robot's status. A command side derives from it and adds `command`.
template <class Interface>
class TrajectoryJoints
{
public:
  /// The handle type of `Interface`.
  using Handle = decltype(std::declval<Interface&>().getHandle(std::string()));

  /// Claims `names` on `hw`; false, after an ERROR naming the parameter of `nh` they came from, when one is
  /// missing. Not real-time safe.
  bool claim(Interface* hw, const std::vector<std::string>& names, const ros::NodeHandle& nh)
  {
    try
    {
      for (const std::string& name : names)
      {
        handles_.push_back(hw->getHandle(name));
      }
    }
    catch (const hardware_interface::HardwareInterfaceException& e)
    {
      ROS_ERROR_STREAM("Cannot move the joints of '" << nh.resolveName("joints") << "': " << e.what());
      return false;
    }
    return true;
  }

  /// The controller starts: a command side that keeps state of its own starts it afresh; nothing here.
  /// Real-time safe.
  void start()
  {
  }

  /// Copies the joints' measured positions and velocities into `actual` (sized). Real-time safe.
  void measure(TrajectoryPoint& actual) const
  {
    for (std::size_t j = 0; j < handles_.size(); ++j)
    {
      actual.position[j] = handles_[j].getPosition();
      actual.velocity[j] = handles_[j].getVelocity();
    }
  }

  /// The speed scaling that the joints move at (1 for plain handles). Real-time safe.
  double scaling() const
  {
    return speedScalingOf(handles_.front());
  }

  /// Whether the robot carries commands out; null when the hardware does not say. Real-time safe.
  const RobotStatus* robotStatus() const
  {
    return robotStatusOf(handles_.front());
  }

protected:
  /// The claimed joints, in the configured order.
  std::vector<Handle> handles_;
};
}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_TRAJECTORY_JOINTS_H
