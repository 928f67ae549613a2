#ifndef HARDWARE_INTERFACE_JOINT_STATE_INTERFACE_H
#define HARDWARE_INTERFACE_JOINT_STATE_INTERFACE_H

#include <cassert>
#include <string>

#include <hardware_interface/hardware_interface.h>
#include <hardware_interface/internal/hardware_resource_manager.h>

namespace hardware_interface
{
/// Read-only view of one joint's position, velocity and effort, kept by the robot.
class JointStateHandle
{
public:
  JointStateHandle() = default;

  /// Points at the joint's state; throws HardwareInterfaceException if a pointer is null.
  JointStateHandle(const std::string& name, const double* pos, const double* vel, const double* eff)
    : name_(name), pos_(pos), vel_(vel), eff_(eff)
  {
    requireData(pos, "Position");
    requireData(vel, "Velocity");
    requireData(eff, "Effort");
  }

  /// The joint's name.
  std::string getName() const
  {
    return name_;
  }

  /// The joint's position.
  double getPosition() const
  {
    assert(pos_);
    return *pos_;
  }

  /// The joint's velocity.
  double getVelocity() const
  {
    assert(vel_);
    return *vel_;
  }

  /// The joint's effort.
  double getEffort() const
  {
    assert(eff_);
    return *eff_;
  }

protected:
  /// Throws, naming this handle and the quantity, if data is null.
  void requireData(const void* data, const char* quantity) const
  {
    if (data == nullptr)
    {
      throw HardwareInterfaceException("Cannot create handle '" + name_ + "'. " + quantity +
                                       " data pointer is null.");
    }
  }

private:
  /// Name of the joint.
  std::string name_;
  /// Position storage.
  const double* pos_ = nullptr;
  /// Velocity storage.
  const double* vel_ = nullptr;
  /// Effort storage.
  const double* eff_ = nullptr;
};

/// The joint states of a robot; reading them claims nothing.
class JointStateInterface : public HardwareResourceManager<JointStateHandle>
{
};

}  // namespace hardware_interface

#endif  // HARDWARE_INTERFACE_JOINT_STATE_INTERFACE_H
