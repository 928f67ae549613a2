#ifndef HARDWARE_INTERFACE_JOINT_COMMAND_INTERFACE_H
#define HARDWARE_INTERFACE_JOINT_COMMAND_INTERFACE_H

#include <hardware_interface/internal/hardware_resource_manager.h>
#include <hardware_interface/internal/state_handle.h>
#include <hardware_interface/joint_state_interface.h>

namespace hardware_interface
{
/// A joint's state plus the command value that a controller writes for it.
class JointHandle : public internal::CommandHandle<JointStateHandle>
{
public:
  JointHandle() = default;

  /// Adds the command storage to js; throws HardwareInterfaceException if cmd is null.
  JointHandle(const JointStateHandle& js, double* cmd) : CommandHandle(js, cmd)
  {
  }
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
