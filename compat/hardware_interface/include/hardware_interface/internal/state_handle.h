#ifndef HARDWARE_INTERFACE_INTERNAL_STATE_HANDLE_H
#define HARDWARE_INTERFACE_INTERNAL_STATE_HANDLE_H

#include <cassert>
#include <string>

#include <hardware_interface/hardware_interface.h>

namespace hardware_interface
{
namespace internal
{
/// Read-only view of a named position, velocity and effort kept by the robot: what joint and actuator states share.
class StateHandle
{
public:
  StateHandle() = default;

  /// Points at the state; throws HardwareInterfaceException if a pointer is null.
  StateHandle(const std::string& name, const double* pos, const double* vel, const double* eff)
    : name_(name), pos_(pos), vel_(vel), eff_(eff)
  {
    requireData(pos, "Position");
    requireData(vel, "Velocity");
    requireData(eff, "Effort");
  }

  /// The name.
  std::string getName() const
  {
    return name_;
  }

  /// The position.
  double getPosition() const
  {
    assert(pos_);
    return *pos_;
  }

  /// The velocity.
  double getVelocity() const
  {
    assert(vel_);
    return *vel_;
  }

  /// The effort.
  double getEffort() const
  {
    assert(eff_);
    return *eff_;
  }

  /// The position storage.
  const double* getPositionPtr() const
  {
    return pos_;
  }

  /// The velocity storage.
  const double* getVelocityPtr() const
  {
    return vel_;
  }

  /// The effort storage.
  const double* getEffortPtr() const
  {
    return eff_;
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
  /// Name of the joint or actuator.
  std::string name_;
  /// Position storage.
  const double* pos_ = nullptr;
  /// Velocity storage.
  const double* vel_ = nullptr;
  /// Effort storage.
  const double* eff_ = nullptr;
};

/// A state handle of type State plus one command value that a controller writes.
template <class State>
class CommandHandle : public State
{
public:
  CommandHandle() = default;

  /// Adds the command storage to state; throws HardwareInterfaceException if cmd is null.
  CommandHandle(const State& state, double* cmd) : State(state), cmd_(cmd)
  {
    this->requireData(cmd, "Command");
  }

  /// Writes the command.
  void setCommand(double command)
  {
    assert(cmd_);
    *cmd_ = command;
  }

  /// The current command.
  double getCommand() const
  {
    assert(cmd_);
    return *cmd_;
  }

  /// The command storage.
  double* getCommandPtr()
  {
    return cmd_;
  }

private:
  /// Command storage.
  double* cmd_ = nullptr;
};

}  // namespace internal
}  // namespace hardware_interface

#endif  // HARDWARE_INTERFACE_INTERNAL_STATE_HANDLE_H
