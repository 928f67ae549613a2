#ifndef HARDWARE_INTERFACE_JOINT_STATE_INTERFACE_H
#define HARDWARE_INTERFACE_JOINT_STATE_INTERFACE_H

#include <string>

#include <hardware_interface/internal/hardware_resource_manager.h>
#include <hardware_interface/internal/state_handle.h>

namespace hardware_interface
{
/// Read-only view of one joint's position, velocity and effort, kept by the robot.
class JointStateHandle : public internal::StateHandle
{
public:
  JointStateHandle() = default;

  /// Points at the joint's state; throws HardwareInterfaceException if a pointer is null.
  JointStateHandle(const std::string& name, const double* pos, const double* vel, const double* eff)
    : StateHandle(name, pos, vel, eff)
  {
  }
};

/// The joint states of a robot; reading them claims nothing.
class JointStateInterface : public HardwareResourceManager<JointStateHandle>
{
};

}  // namespace hardware_interface

#endif  // HARDWARE_INTERFACE_JOINT_STATE_INTERFACE_H
