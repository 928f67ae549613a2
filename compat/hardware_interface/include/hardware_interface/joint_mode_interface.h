#ifndef HARDWARE_INTERFACE_JOINT_MODE_INTERFACE_H
#define HARDWARE_INTERFACE_JOINT_MODE_INTERFACE_H

#include <cassert>
#include <string>

#include <hardware_interface/hardware_interface.h>
#include <hardware_interface/internal/hardware_resource_manager.h>

namespace hardware_interface
{
/// The ways a joint can be commanded, and the states between them.
enum class JointCommandModes
{
  BEGIN = -1,
  MODE_POSITION = 0,
  MODE_VELOCITY = 1,
  MODE_EFFORT = 2,
  NOMODE = 3,
  EMERGENCY_STOP = 4,
  SWITCHING = 5,
  ERROR = 6
};

/// The command mode of one joint, which a controller may set.
class JointModeHandle
{
public:
  JointModeHandle() = default;

  /// Points at the mode storage; throws HardwareInterfaceException if it is null.
  JointModeHandle(const std::string& name, JointCommandModes* mode) : name_(name), mode_(mode)
  {
    if (mode == nullptr)
    {
      throw HardwareInterfaceException("Cannot create handle '" + name + "'. Mode data pointer is null.");
    }
  }

  /// The joint's name.
  std::string getName() const
  {
    return name_;
  }

  /// Writes the mode.
  void setMode(JointCommandModes mode)
  {
    assert(mode_);
    *mode_ = mode;
  }

  /// The current mode, as its number.
  int getMode() const
  {
    assert(mode_);
    return static_cast<int>(*mode_);
  }

  /// A readable name of mode, for messages.
  std::string getModeName(JointCommandModes mode) const
  {
    switch (mode)
    {
      case JointCommandModes::BEGIN:
        return "not_operational";
      case JointCommandModes::MODE_POSITION:
        return "position";
      case JointCommandModes::MODE_VELOCITY:
        return "velocity";
      case JointCommandModes::MODE_EFFORT:
        return "effort";
      case JointCommandModes::NOMODE:
        return "other";
      case JointCommandModes::EMERGENCY_STOP:
        return "emergency_stop";
      case JointCommandModes::SWITCHING:
        return "switching";
      case JointCommandModes::ERROR:
        return "error";
    }
    return "unknown";
  }

private:
  /// Name of the joint.
  std::string name_;
  /// Mode storage.
  JointCommandModes* mode_ = nullptr;
};

/// The command modes of a robot's joints; handing out a handle claims its joint's mode.
class JointModeInterface : public HardwareResourceManager<JointModeHandle, ClaimResources>
{
};

}  // namespace hardware_interface

#endif  // HARDWARE_INTERFACE_JOINT_MODE_INTERFACE_H
