#ifndef KESTREL_CONTROLLERS_SPEED_SCALING_INTERFACE_H
#define KESTREL_CONTROLLERS_SPEED_SCALING_INTERFACE_H

#include <string>

#include <hardware_interface/internal/hardware_resource_manager.h>

namespace kestrel_controllers
{
/// Read-only view of the robot's speed scaling, the fraction of full speed at which it moves.
class SpeedScalingHandle
{
public:
  SpeedScalingHandle() = default;

  /// Names the handle and points at the scaling storage (null is accepted). Not real-time safe.
  SpeedScalingHandle(const std::string& name, const double* scaling_factor)
    : name_(name), scaling_factor_(scaling_factor)
  {
  }

  virtual ~SpeedScalingHandle() = default;

  /// The resource name. Not real-time safe (copies the name).
  std::string getName() const
  {
    return name_;
  }

  /// The scaling storage itself (the pointer, possibly null). Real-time safe.
  const double* getScalingFactor() const
  {
    return scaling_factor_;
  }

private:
  /// What controllers ask the interface for, e.g. "speed_scaling_factor".
  std::string name_;
  /// Speed-scaling storage; not owned.
  const double* scaling_factor_ = nullptr;
};

/// The speed scaling of a robot; reading it claims nothing, so any number of controllers may do so.
class SpeedScalingInterface
  : public hardware_interface::HardwareResourceManager<SpeedScalingHandle, hardware_interface::DontClaimResources>
{
};

}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_SPEED_SCALING_INTERFACE_H
