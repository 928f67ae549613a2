#ifndef HARDWARE_INTERFACE_FORCE_TORQUE_SENSOR_INTERFACE_H
#define HARDWARE_INTERFACE_FORCE_TORQUE_SENSOR_INTERFACE_H

#include <string>

#include <hardware_interface/internal/hardware_resource_manager.h>

namespace hardware_interface
{
/// Read-only view of a force-torque sensor's wrench, three forces and three torques.
class ForceTorqueSensorHandle
{
public:
  ForceTorqueSensorHandle() = default;

  /// Points at the sensor's force and torque arrays (x, y, z each) given in frame_id.
  ForceTorqueSensorHandle(const std::string& name, const std::string& frame_id, const double* force,
                          const double* torque)
    : name_(name), frame_id_(frame_id), force_(force), torque_(torque)
  {
  }

  /// The sensor's name.
  std::string getName() const
  {
    return name_;
  }

  /// The frame the wrench is given in.
  std::string getFrameId() const
  {
    return frame_id_;
  }

  /// The force array.
  const double* getForce() const
  {
    return force_;
  }

  /// The torque array.
  const double* getTorque() const
  {
    return torque_;
  }

private:
  /// Name of the sensor.
  std::string name_;
  /// Frame of the wrench.
  std::string frame_id_;
  /// Force storage.
  const double* force_ = nullptr;
  /// Torque storage.
  const double* torque_ = nullptr;
};

/// The force-torque sensors of a robot; reading them claims nothing.
class ForceTorqueSensorInterface : public HardwareResourceManager<ForceTorqueSensorHandle>
{
};

}  // namespace hardware_interface

#endif  // HARDWARE_INTERFACE_FORCE_TORQUE_SENSOR_INTERFACE_H
