#ifndef KESTREL_CONTROLLERS_JOINT_VELOCITY_PID_H
#define KESTREL_CONTROLLERS_JOINT_VELOCITY_PID_H

#include <kestrel_controllers/velocity_gains.h>

namespace kestrel_controllers
{
/// The velocity command of one joint: feed-forward of the trajectory's velocity plus PID on the position error,
/// the integral held within its clamp. Real-time safe.
class JointVelocityPid
{
public:
  JointVelocityPid() = default;
  /// With these gains, the integral empty.
  explicit JointVelocityPid(const VelocityGains& gains) : gains_(gains)
  {
  }

  /// Empties the integral, as a new hold or trajectory starts from the measured state.
  void reset()
  {
    integral_ = 0.0;
  }
  /// The velocity to command for the trajectory's `velocity` and the errors (desired minus measured) of position
  /// and velocity, `period` seconds after the last call; a period that is not positive adds nothing to the
  /// integral.
  double command(double velocity, double position_error, double velocity_error, double period);

private:
  VelocityGains gains_;
  /// The integral term's share of the command (rad/s), within plus or minus i_clamp.
  double integral_ = 0.0;
};
}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_JOINT_VELOCITY_PID_H
