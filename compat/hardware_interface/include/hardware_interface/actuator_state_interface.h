#ifndef HARDWARE_INTERFACE_ACTUATOR_STATE_INTERFACE_H
#define HARDWARE_INTERFACE_ACTUATOR_STATE_INTERFACE_H

#include <string>

#include <hardware_interface/internal/hardware_resource_manager.h>
#include <hardware_interface/internal/state_handle.h>

namespace hardware_interface
{
/// Read-only view of one actuator's position, velocity and effort, kept by the robot.
class ActuatorStateHandle : public internal::StateHandle
{
public:
  ActuatorStateHandle() = default;

  /// Points at the actuator's state; throws HardwareInterfaceException if a pointer is null.
  ActuatorStateHandle(const std::string& name, const double* pos, const double* vel, const double* eff)
    : StateHandle(name, pos, vel, eff)
  {
  }
};

/// The actuator states of a robot; reading them claims nothing.
class ActuatorStateInterface : public HardwareResourceManager<ActuatorStateHandle>
{
};

}  // namespace hardware_interface

#endif  // HARDWARE_INTERFACE_ACTUATOR_STATE_INTERFACE_H
