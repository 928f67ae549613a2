/*
 * Moves the joints at commanded speeds within speed, acceleration and position limits. follow()
 * stores the clamped targets and step() brings the speeds towards them sample by sample; stop()
 * sets the targets to zero so that later steps brake, while halt() drops the speeds at once. The
 * motion stays active until the last speed is zero, so step() has to go on being called after
 * stop().
 */
#include <kestrel_robot_sim/velocity_motion.h>

#include <algorithm>

namespace kestrel_robot_sim
{
void VelocityMotion::follow(const Joints& targets, const Joints& current_speeds)
{
  // A motion that is still under way, even one that is braking, keeps its own speeds; a new one
  // takes over the joints' present speeds, so that neither begins with a jump.
  if (!active())
  {
    speeds_ = current_speeds;
  }
  for (size_t i = 0; i < kJointCount; ++i)
  {
    targets_[i] = std::clamp(targets[i], -kJointSpeedLimit, kJointSpeedLimit);
  }
  following_ = true;
}

void VelocityMotion::stop()
{
  targets_ = {};
  following_ = false;
}

void VelocityMotion::halt()
{
  stop();
  speeds_ = {};
}

bool VelocityMotion::active() const
{
  return following_ || moving();
}

bool VelocityMotion::moving() const
{
  return std::any_of(speeds_.begin(), speeds_.end(), [](double v) { return v != 0.0; });
}

void VelocityMotion::step(const double scale, const double rate, const std::array<bool, kJointCount>& blocked,
                          Joints& q, Joints& qd)
{
  const double max_change = kJointAccelerationLimit / rate;
  for (size_t i = 0; i < kJointCount; ++i)
  {
    const double wanted = targets_[i] * scale;
    // With an acceleration limit of 8 rad/s² at 500 Hz a speed changes by at most 0.016 rad/s per
    // step. The last step takes the remaining difference, so braking ends at exactly 0, which
    // moving() relies on.
    speeds_[i] = blocked[i] ? 0.0 : speeds_[i] + std::clamp(wanted - speeds_[i], -max_change, max_change);
    const double next = q[i] + speeds_[i] / rate;
    if (next > kJointLimit || next < -kJointLimit)
    {
      // At the position limit the joint is pinned and its speed dropped without a ramp.
      q[i] = std::clamp(next, -kJointLimit, kJointLimit);
      speeds_[i] = 0.0;
    }
    else
    {
      q[i] = next;
    }
    qd[i] = speeds_[i];
  }
}
}  // namespace kestrel_robot_sim
