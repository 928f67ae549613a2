#ifndef HARDWARE_INTERFACE_POSVEL_COMMAND_INTERFACE_H
#define HARDWARE_INTERFACE_POSVEL_COMMAND_INTERFACE_H

#include <cassert>

#include <hardware_interface/internal/hardware_resource_manager.h>
#include <hardware_interface/joint_state_interface.h>

namespace hardware_interface
{
/// A joint's state plus the position and velocity that a controller commands together.
class PosVelJointHandle : public JointStateHandle
{
public:
  PosVelJointHandle() = default;

  /// Adds the command storage to js; throws HardwareInterfaceException if a pointer is null.
  PosVelJointHandle(const JointStateHandle& js, double* cmd_pos, double* cmd_vel)
    : JointStateHandle(js), cmd_pos_(cmd_pos), cmd_vel_(cmd_vel)
  {
    requireData(cmd_pos, "Command position");
    requireData(cmd_vel, "Command velocity");
  }

  /// Writes both commands.
  void setCommand(double cmd_pos, double cmd_vel)
  {
    setCommandPosition(cmd_pos);
    setCommandVelocity(cmd_vel);
  }

  /// Writes the position command.
  void setCommandPosition(double cmd_pos)
  {
    assert(cmd_pos_);
    *cmd_pos_ = cmd_pos;
  }

  /// Writes the velocity command.
  void setCommandVelocity(double cmd_vel)
  {
    assert(cmd_vel_);
    *cmd_vel_ = cmd_vel;
  }

  /// The current position command.
  double getCommandPosition() const
  {
    assert(cmd_pos_);
    return *cmd_pos_;
  }

  /// The current velocity command.
  double getCommandVelocity() const
  {
    assert(cmd_vel_);
    return *cmd_vel_;
  }

private:
  /// Position command storage.
  double* cmd_pos_ = nullptr;
  /// Velocity command storage.
  double* cmd_vel_ = nullptr;
};

/// Joints commanded by position and velocity at once; handing out a handle claims its joint.
class PosVelJointInterface : public HardwareResourceManager<PosVelJointHandle, ClaimResources>
{
};

}  // namespace hardware_interface

#endif  // HARDWARE_INTERFACE_POSVEL_COMMAND_INTERFACE_H
