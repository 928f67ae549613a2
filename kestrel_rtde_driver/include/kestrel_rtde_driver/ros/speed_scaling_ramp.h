#ifndef KESTREL_RTDE_DRIVER_ROS_SPEED_SCALING_RAMP_H
#define KESTREL_RTDE_DRIVER_ROS_SPEED_SCALING_RAMP_H

#include <kestrel_rtde_driver/types.h>

#include <cstdint>

namespace kestrel_driver
{
/// The speed scaling that controllers see: the robot's own scaling times its speed slider, except that after a
/// pause (or a cycle without a usable sample) it climbs back from 0 by a fixed step per cycle, and that it is 0
/// while the program resumes. Works on the caller's state, so that it lives where the controllers' handles point.
class SpeedScalingRamp
{
public:
  /// Ramps up by increment per cycle; state and combined must outlive the ramp.
  SpeedScalingRamp(PausingState& state, double& combined, const double& increment);

  /// One cycle with a usable sample: runtime_state a RUNTIME_STATE value, scaling the slider times the robot's
  /// scaling. Real-time safe.
  void update(uint32_t runtime_state, double scaling);
  /// One cycle without a usable sample: the scaling is 0 and ramps up once samples return. Real-time safe.
  void hold();

private:
  PausingState& state_;
  double& combined_;
  const double& increment_;
};
}  // namespace kestrel_driver

#endif
