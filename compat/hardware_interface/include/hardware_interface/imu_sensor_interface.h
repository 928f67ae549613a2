#ifndef HARDWARE_INTERFACE_IMU_SENSOR_INTERFACE_H
#define HARDWARE_INTERFACE_IMU_SENSOR_INTERFACE_H

#include <string>

#include <hardware_interface/internal/hardware_resource_manager.h>

namespace hardware_interface
{
/// Read-only view of an inertial measurement unit; any of its quantities may be missing (null).
class ImuSensorHandle
{
public:
  /// Where the quantities of a sensor are kept: orientation as a quaternion (x, y, z, w), vectors as (x, y, z),
  /// each covariance as a row-major 3x3 matrix.
  struct Data
  {
    /// Name of the sensor.
    std::string name;
    /// Frame of the measurements.
    std::string frame_id;
    /// Orientation storage.
    double* orientation = nullptr;
    /// Orientation covariance storage.
    double* orientation_covariance = nullptr;
    /// Angular velocity storage.
    double* angular_velocity = nullptr;
    /// Angular velocity covariance storage.
    double* angular_velocity_covariance = nullptr;
    /// Linear acceleration storage.
    double* linear_acceleration = nullptr;
    /// Linear acceleration covariance storage.
    double* linear_acceleration_covariance = nullptr;
  };

  /// A handle of no sensor, every quantity missing.
  ImuSensorHandle() : ImuSensorHandle(Data())
  {
  }

  /// Points at the storage that data names.
  ImuSensorHandle(const Data& data)
    : ImuSensorHandle(data.name, data.frame_id, data.orientation, data.orientation_covariance, data.angular_velocity,
                      data.angular_velocity_covariance, data.linear_acceleration, data.linear_acceleration_covariance)
  {
  }

  /// Points at the given storage.
  ImuSensorHandle(const std::string& name, const std::string& frame_id, const double* orientation,
                  const double* orientation_covariance, const double* angular_velocity,
                  const double* angular_velocity_covariance, const double* linear_acceleration,
                  const double* linear_acceleration_covariance)
    : name_(name)
    , frame_id_(frame_id)
    , orientation_(orientation)
    , orientation_covariance_(orientation_covariance)
    , angular_velocity_(angular_velocity)
    , angular_velocity_covariance_(angular_velocity_covariance)
    , linear_acceleration_(linear_acceleration)
    , linear_acceleration_covariance_(linear_acceleration_covariance)
  {
  }

  /// The sensor's name.
  std::string getName() const
  {
    return name_;
  }

  /// The frame of the measurements.
  std::string getFrameId() const
  {
    return frame_id_;
  }

  /// The orientation, or null.
  const double* getOrientation() const
  {
    return orientation_;
  }

  /// The orientation covariance, or null.
  const double* getOrientationCovariance() const
  {
    return orientation_covariance_;
  }

  /// The angular velocity, or null.
  const double* getAngularVelocity() const
  {
    return angular_velocity_;
  }

  /// The angular velocity covariance, or null.
  const double* getAngularVelocityCovariance() const
  {
    return angular_velocity_covariance_;
  }

  /// The linear acceleration, or null.
  const double* getLinearAcceleration() const
  {
    return linear_acceleration_;
  }

  /// The linear acceleration covariance, or null.
  const double* getLinearAccelerationCovariance() const
  {
    return linear_acceleration_covariance_;
  }

private:
  /// Name of the sensor.
  std::string name_;
  /// Frame of the measurements.
  std::string frame_id_;
  /// Orientation storage.
  const double* orientation_;
  /// Orientation covariance storage.
  const double* orientation_covariance_;
  /// Angular velocity storage.
  const double* angular_velocity_;
  /// Angular velocity covariance storage.
  const double* angular_velocity_covariance_;
  /// Linear acceleration storage.
  const double* linear_acceleration_;
  /// Linear acceleration covariance storage.
  const double* linear_acceleration_covariance_;
};

/// The inertial measurement units of a robot; reading them claims nothing.
class ImuSensorInterface : public HardwareResourceManager<ImuSensorHandle>
{
};

}  // namespace hardware_interface

#endif  // HARDWARE_INTERFACE_IMU_SENSOR_INTERFACE_H
