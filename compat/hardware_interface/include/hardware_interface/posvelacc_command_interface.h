#ifndef HARDWARE_INTERFACE_POSVELACC_COMMAND_INTERFACE_H
#define HARDWARE_INTERFACE_POSVELACC_COMMAND_INTERFACE_H

#include <cassert>

#include <hardware_interface/internal/hardware_resource_manager.h>
#include <hardware_interface/joint_state_interface.h>
#include <hardware_interface/posvel_command_interface.h>

namespace hardware_interface
{
/// A joint's state plus the position, velocity and acceleration that a controller commands together.
class PosVelAccJointHandle : public PosVelJointHandle
{
public:
  PosVelAccJointHandle() = default;

  /// Adds the command storage to js; throws HardwareInterfaceException if a pointer is null.
  PosVelAccJointHandle(const JointStateHandle& js, double* cmd_pos, double* cmd_vel, double* cmd_acc)
    : PosVelJointHandle(js, cmd_pos, cmd_vel), cmd_acc_(cmd_acc)
  {
    requireData(cmd_acc, "Command acceleration");
  }

  /// Writes the three commands.
  void setCommand(double cmd_pos, double cmd_vel, double cmd_acc)
  {
    PosVelJointHandle::setCommand(cmd_pos, cmd_vel);
    setCommandAcceleration(cmd_acc);
  }

  /// Writes the acceleration command.
  void setCommandAcceleration(double cmd_acc)
  {
    assert(cmd_acc_);
    *cmd_acc_ = cmd_acc;
  }

  /// The current acceleration command.
  double getCommandAcceleration() const
  {
    assert(cmd_acc_);
    return *cmd_acc_;
  }

private:
  /// Acceleration command storage.
  double* cmd_acc_ = nullptr;
};

/// Joints commanded by position, velocity and acceleration at once; handing out a handle claims its joint.
class PosVelAccJointInterface : public HardwareResourceManager<PosVelAccJointHandle, ClaimResources>
{
};

}  // namespace hardware_interface

#endif  // HARDWARE_INTERFACE_POSVELACC_COMMAND_INTERFACE_H
