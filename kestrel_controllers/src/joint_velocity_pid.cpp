#include <kestrel_controllers/joint_velocity_pid.h>

#include <algorithm>
#include <cmath>

namespace kestrel_controllers
{
double JointVelocityPid::command(const double velocity, const double position_error, const double velocity_error,
                                 const double period)
{
  // An error that is not finite would stay in the integral for good.
  if (period > 0.0 && std::isfinite(position_error))
  {
    integral_ = std::clamp(integral_ + gains_.i * position_error * period, -gains_.i_clamp, gains_.i_clamp);
  }
  return gains_.velocity_ff * velocity + gains_.p * position_error + integral_ + gains_.d * velocity_error;
}
}  // namespace kestrel_controllers
