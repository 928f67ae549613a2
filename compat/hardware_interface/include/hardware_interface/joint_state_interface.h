#ifndef HARDWARE_INTERFACE_JOINT_STATE_INTERFACE_H
#define HARDWARE_INTERFACE_JOINT_STATE_INTERFACE_H

#include <stdexcept>
#include <string>

#include <hardware_interface/internal/hardware_resource_manager.h>
#include <hardware_interface/internal/state_handle.h>

namespace hardware_interface
{
/// Read-only view of one joint's position, velocity and effort, kept by the robot, and of its absolute position
/// and torque sensor where it has them.
class JointStateHandle : public internal::StateHandle
{
public:
  JointStateHandle() = default;

  /// Points at the joint's state; throws HardwareInterfaceException if a pointer is null.
  JointStateHandle(const std::string& name, const double* pos, const double* vel, const double* eff)
    : StateHandle(name, pos, vel, eff)
  {
  }

  /// Points at the joint's state and absolute position; throws HardwareInterfaceException if a pointer is null.
  JointStateHandle(const std::string& name, const double* pos, const double* vel, const double* eff,
                   const double* absolute_pos)
    : StateHandle(name, pos, vel, eff), absolute_pos_(absolute_pos)
  {
    requireData(absolute_pos, "Absolute");
  }

  /// Points at the joint's state, absolute position and torque sensor; throws HardwareInterfaceException if a
  /// pointer is null.
  JointStateHandle(const std::string& name, const double* pos, const double* vel, const double* eff,
                   const double* absolute_pos, const double* torque_sensor)
    : JointStateHandle(name, pos, vel, eff, absolute_pos)
  {
    torque_sensor_ = torque_sensor;
    requireData(torque_sensor, "Torque sensor");
  }

  /// True if the joint has an absolute position.
  bool hasAbsolutePosition() const
  {
    return absolute_pos_ != nullptr;
  }

  /// True if the joint has a torque sensor.
  bool hasTorqueSensor() const
  {
    return torque_sensor_ != nullptr;
  }

  /// The absolute position; throws std::runtime_error if the joint has none.
  double getAbsolutePosition() const
  {
    if (!hasAbsolutePosition())
    {
      throw std::runtime_error("Joint '" + getName() + "' has no absolute position.");
    }
    return *absolute_pos_;
  }

  /// The torque sensor's value; throws std::runtime_error if the joint has none.
  double getTorqueSensor() const
  {
    if (!hasTorqueSensor())
    {
      throw std::runtime_error("Joint '" + getName() + "' has no torque sensor.");
    }
    return *torque_sensor_;
  }

  /// The absolute position storage, or null.
  const double* getAbsolutePositionPtr() const
  {
    return absolute_pos_;
  }

  /// The torque sensor storage, or null.
  const double* getTorqueSensorPtr() const
  {
    return torque_sensor_;
  }

private:
  /// Absolute position storage, if any.
  const double* absolute_pos_ = nullptr;
  /// Torque sensor storage, if any.
  const double* torque_sensor_ = nullptr;
};

/// The joint states of a robot; reading them claims nothing.
class JointStateInterface : public HardwareResourceManager<JointStateHandle>
{
};

}  // namespace hardware_interface

#endif  // HARDWARE_INTERFACE_JOINT_STATE_INTERFACE_H
