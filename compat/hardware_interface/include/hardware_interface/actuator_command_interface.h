#ifndef HARDWARE_INTERFACE_ACTUATOR_COMMAND_INTERFACE_H
#define HARDWARE_INTERFACE_ACTUATOR_COMMAND_INTERFACE_H

#include <hardware_interface/actuator_state_interface.h>
#include <hardware_interface/internal/hardware_resource_manager.h>
#include <hardware_interface/internal/state_handle.h>

namespace hardware_interface
{
/// An actuator's state plus the command value that a controller writes for it.
class ActuatorHandle : public internal::CommandHandle<ActuatorStateHandle>
{
public:
  ActuatorHandle() = default;

  /// Adds the command storage to as; throws HardwareInterfaceException if cmd is null.
  ActuatorHandle(const ActuatorStateHandle& as, double* cmd) : CommandHandle(as, cmd)
  {
  }
};

/// Actuators that take commands. Handing out a handle claims nothing, as in ros_control: controllers that share
/// an actuator are not told apart (transmissions, not controllers, are meant to command actuators).
class ActuatorCommandInterface : public HardwareResourceManager<ActuatorHandle, DontClaimResources>
{
};

/// Actuators commanded by effort.
class EffortActuatorInterface : public ActuatorCommandInterface
{
};

/// Actuators commanded by velocity.
class VelocityActuatorInterface : public ActuatorCommandInterface
{
};

/// Actuators commanded by position.
class PositionActuatorInterface : public ActuatorCommandInterface
{
};

}  // namespace hardware_interface

#endif  // HARDWARE_INTERFACE_ACTUATOR_COMMAND_INTERFACE_H
