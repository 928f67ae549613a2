#ifndef KESTREL_ROBOT_SIM_VELOCITY_MOTION_H
#define KESTREL_ROBOT_SIM_VELOCITY_MOTION_H

#include <kestrel_robot_sim/arm.h>

namespace kestrel_robot_sim
{
/// Joint velocity following: each joint's speed goes towards its target, scaled, within the speed and the
/// acceleration limit, and moves the joint; a stop brakes at the acceleration limit, never at once. Real-time safe.
class VelocityMotion
{
public:
  /// Follows these joint velocities (rad/s, each held within the speed limit) from the speeds the joints have now.
  void follow(const Joints& targets, const Joints& current_speeds);
  /// Brakes every joint to a standstill at the acceleration limit.
  void stop();
  /// Stands at once: a safety stop or a joint moved by hand.
  void halt();
  /// True while following or still braking.
  bool active() const;
  /// True while a joint has speed.
  bool moving() const;
  /// True while following velocity targets (not braking).
  bool following() const
  {
    return following_;
  }
  /// One sample of 1/rate s: speeds towards target times scale, positions advanced; a blocked joint stands, a joint
  /// that reaches its position limit stops there. Writes the speeds to qd.
  void step(double scale, double rate, const std::array<bool, kJointCount>& blocked, Joints& q, Joints& qd);

private:
  Joints targets_{};
  Joints speeds_{};
  bool following_ = false;
};
}  // namespace kestrel_robot_sim

#endif
