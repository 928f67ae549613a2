/*
 * Fits a polynomial of degree one, three or five to one joint's motion between two samples, and
 * evaluates its position, velocity and acceleration. All orders share six coefficients, lowest
 * power first, so the ones an order leaves unset must be zero.
 */
#include <kestrel_controllers/joint_spline.h>

#include <algorithm>

namespace kestrel_controllers
{
JointSpline::JointSpline(SplineOrder order, const JointSample& from, const JointSample& to, double duration)
  : duration_(std::max(duration, 0.0))
{
  auto& c = coefficients_;
  // Without a duration the divisions by t would fail, so the spline stays at the target position.
  if (duration_ == 0.0)
  {
    c[0] = to.position;
    return;
  }
  const double t = duration_;
  const double dp = to.position - from.position;
  c[0] = from.position;
  switch (order)
  {
    case SplineOrder::LINEAR:
      c[1] = dp / t;
      break;
    case SplineOrder::CUBIC:
      c[1] = from.velocity;
      // With dp = 1, t = 2 and zero velocities, c[2] is 0.75 and c[3] is -0.25, which gives 3 - 2
      // = 1 at the end.
      c[2] = (3.0 * dp - (2.0 * from.velocity + to.velocity) * t) / (t * t);
      c[3] = (-2.0 * dp + (from.velocity + to.velocity) * t) / (t * t * t);
      break;
    case SplineOrder::QUINTIC:
    {
      const double a0 = from.acceleration;
      const double a1 = to.acceleration;
      c[1] = from.velocity;
      c[2] = 0.5 * a0;
      c[3] = (20.0 * dp - (8.0 * to.velocity + 12.0 * from.velocity) * t - (3.0 * a0 - a1) * t * t) / (2.0 * t * t * t);
      c[4] = (-30.0 * dp + (14.0 * to.velocity + 16.0 * from.velocity) * t + (3.0 * a0 - 2.0 * a1) * t * t) /
             (2.0 * t * t * t * t);
      c[5] = (12.0 * dp - 6.0 * (to.velocity + from.velocity) * t + (a1 - a0) * t * t) / (2.0 * t * t * t * t * t);
      break;
    }
  }
}

JointSample JointSpline::sample(double time) const
{
  // Outside the segment the state at the nearer end is returned, not an extrapolation.
  const double t = std::clamp(time, 0.0, duration_);
  const auto& c = coefficients_;
  JointSample s;
  s.position = c[0] + t * (c[1] + t * (c[2] + t * (c[3] + t * (c[4] + t * c[5]))));
  s.velocity = c[1] + t * (2.0 * c[2] + t * (3.0 * c[3] + t * (4.0 * c[4] + t * 5.0 * c[5])));
  s.acceleration = 2.0 * c[2] + t * (6.0 * c[3] + t * (12.0 * c[4] + t * 20.0 * c[5]));
  return s;
}
}  // namespace kestrel_controllers
