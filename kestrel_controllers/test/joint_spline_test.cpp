/*
 * Tests JointSpline, which joins two joint samples over a duration, for each order. The shared
 * ends have nonzero velocities and accelerations, so a term that is dropped or has the wrong sign
 * shows up. One table states what each order must match at its ends; the same table drives the
 * check of the derivatives against finite differences.
 */
#include <kestrel_controllers/joint_spline.h>

#include <gtest/gtest.h>

using kestrel_controllers::JointSample;
using kestrel_controllers::JointSpline;
using kestrel_controllers::SplineOrder;

namespace
{
const JointSample from{ 0.3, -0.8, 2.0 };
const JointSample to{ -1.1, 0.5, -1.5 };
const double duration = 1.7;

struct Case
{
  SplineOrder order;
  bool matches_velocity;
  bool matches_acceleration;
};
const Case cases[] = { { SplineOrder::LINEAR, false, false },
                       { SplineOrder::CUBIC, true, false },
                       { SplineOrder::QUINTIC, true, true } };
}  // namespace

// Boundary conditions fix every coefficient, so matching both ends checks the fit completely.
TEST(JointSpline, MeetsTheEndsItsOrderPromises)
{
  for (const Case& c : cases)
  {
    SCOPED_TRACE(static_cast<int>(c.order));
    const JointSpline spline(c.order, from, to, duration);
    const JointSample start = spline.sample(0.0);
    const JointSample end = spline.sample(duration);
    EXPECT_NEAR(start.position, from.position, 1e-12);
    EXPECT_NEAR(end.position, to.position, 1e-12);
    if (c.matches_velocity)
    {
      EXPECT_NEAR(start.velocity, from.velocity, 1e-12);
      EXPECT_NEAR(end.velocity, to.velocity, 1e-12);
    }
    else
    {
      // A straight line has one velocity throughout, here -1.4 / 1.7, or about -0.82, whatever
      // velocities the ends ask for.
      EXPECT_NEAR(start.velocity, (to.position - from.position) / duration, 1e-12);
    }
    if (c.matches_acceleration)
    {
      EXPECT_NEAR(start.acceleration, from.acceleration, 1e-12);
      EXPECT_NEAR(end.acceleration, to.acceleration, 1e-12);
    }
  }
}

TEST(JointSpline, VelocityAndAccelerationAreTheDerivatives)
{
  const double h = 1e-6;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(static_cast<int>(c.order));
    const JointSpline spline(c.order, from, to, duration);
    // All three times lie further than `h` inside the duration, so clamping at the ends cannot
    // distort the central differences.
    for (double t : { 0.2, 0.85, 1.4 })
    {
      const JointSample before = spline.sample(t - h);
      const JointSample after = spline.sample(t + h);
      EXPECT_NEAR(spline.sample(t).velocity, (after.position - before.position) / (2 * h), 1e-6);
      EXPECT_NEAR(spline.sample(t).acceleration, (after.velocity - before.velocity) / (2 * h), 1e-6);
    }
  }
}

TEST(JointSpline, ClampsOutsideItsDurationAndHoldsTheTargetWhenItHasNone)
{
  const JointSpline spline(SplineOrder::QUINTIC, from, to, duration);
  EXPECT_DOUBLE_EQ(spline.sample(-1.0).position, from.position);
  EXPECT_DOUBLE_EQ(spline.sample(duration + 5.0).position, spline.sample(duration).position);

  // Without a duration there is no motion to fit: the sample is the target's position at rest, not
  // its velocity of 0.5.
  const JointSample held = JointSpline(SplineOrder::QUINTIC, from, to, 0.0).sample(0.0);
  EXPECT_EQ(held.position, to.position);
  EXPECT_EQ(held.velocity, 0.0);
}
