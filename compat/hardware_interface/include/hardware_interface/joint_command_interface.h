#ifndef HARDWARE_INTERFACE_JOINT_COMMAND_INTERFACE_H
#define HARDWARE_INTERFACE_JOINT_COMMAND_INTERFACE_H

#include <cassert>

#include <hardware_interface/internal/hardware_resource_manager.h>
#include <hardware_interface/joint_state_interface.h>

namespace hardware_interface
{
/// A joint's state plus the command value that a controller writes for it.
class JointHandle : public JointStateHandle
{
public:
  JointHandle() = default;

  /// Adds the command storage to js; throws HardwareInterfaceException if cmd is null.
  JointHandle(const JointStateHandle& js, double* cmd) : JointStateHandle(js), cmd_(cmd)
  {
    requireData(cmd, "Command");
  }

  /// Writes the command.
  void setCommand(double command)
  {
    assert(cmd_);
    *cmd_ = command;
  }

  /// The current command.
  double getCommand() const
  {
    assert(cmd_);
    return *cmd_;
  }

private:
  /// Command storage.
  double* cmd_ = nullptr;
};

/// Joints that take commands; handing out a handle claims its joint.
class JointCommandInterface : public HardwareResourceManager<JointHandle, ClaimResources>
{
};

/// Joints commanded by position.
class PositionJointInterface : public JointCommandInterface
{
};

/// Joints commanded by velocity.
class VelocityJointInterface : public JointCommandInterface
{
};

/// Joints commanded by effort.
class EffortJointInterface : public JointCommandInterface
{
};

}  // namespace hardware_interface

#endif  // HARDWARE_INTERFACE_JOINT_COMMAND_INTERFACE_H
