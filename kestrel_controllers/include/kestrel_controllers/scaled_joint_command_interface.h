#ifndef KESTREL_CONTROLLERS_SCALED_JOINT_COMMAND_INTERFACE_H
#define KESTREL_CONTROLLERS_SCALED_JOINT_COMMAND_INTERFACE_H

#include <kestrel_controllers/robot_status.h>

#include <cassert>

#include <hardware_interface/hardware_interface.h>
#include <hardware_interface/internal/hardware_resource_manager.h>
#include <hardware_interface/joint_command_interface.h>
#include <hardware_interface/joint_state_interface.h>

namespace kestrel_controllers
{
/// A joint command handle that also reaches the robot's current speed scaling,
/// the fraction of full speed at which the robot moves.
class ScaledJointHandle : public hardware_interface::JointHandle
{
public:
  ScaledJointHandle() = default;

  /// Adds cmd, the scaling storage and, where the hardware reports it, the robot's status to js; throws
  /// hardware_interface::HardwareInterfaceException if cmd (checked first) or scaling_factor is null. Not
  /// real-time safe.
  ScaledJointHandle(const hardware_interface::JointStateHandle& js, double* cmd, double* scaling_factor,
                    const RobotStatus* robot_status = nullptr)
    : hardware_interface::JointHandle(js, cmd), scaling_factor_(scaling_factor), robot_status_(robot_status)
  {
    if (scaling_factor_ == nullptr)
    {
      throw hardware_interface::HardwareInterfaceException("Cannot create handle '" + js.getName() +
                                                           "'. Scaling factor pointer is null.");
    }
  }

  virtual ~ScaledJointHandle() = default;

  /// Writes the speed scaling. Real-time safe.
  void setScalingFactor(double scaling_factor)
  {
    assert(scaling_factor_);
    *scaling_factor_ = scaling_factor;
  }

  /// The current speed scaling. Real-time safe.
  double getScalingFactor() const
  {
    assert(scaling_factor_);
    return *scaling_factor_;
  }

  /// Whether the robot carries commands out, or null when the hardware does not report it. Real-time safe.
  const RobotStatus* getRobotStatus() const
  {
    return robot_status_;
  }

private:
  /// Speed-scaling storage, shared by all handles of a robot; not owned.
  double* scaling_factor_ = nullptr;
  /// The robot's status, shared by all handles of a robot; not owned.
  const RobotStatus* robot_status_ = nullptr;
};

/// Joints that take commands together with the speed scaling; handing out a handle claims its joint.
class ScaledJointCommandInterface
  : public hardware_interface::HardwareResourceManager<ScaledJointHandle, hardware_interface::ClaimResources>
{
};

/// Joints commanded by position (radians), with the speed scaling.
class ScaledPositionJointInterface : public ScaledJointCommandInterface
{
};

}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_SCALED_JOINT_COMMAND_INTERFACE_H
