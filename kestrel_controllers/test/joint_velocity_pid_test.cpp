/*
 * Tests JointVelocityPid, whose command is the sum of a feed-forward share of the desired velocity
 * and the p, i and d terms. The first test isolates each term with a new controller; the second
 * follows the integral, the state kept between calls, until reset() clears it.
 */
#include <kestrel_controllers/joint_velocity_pid.h>

#include <gtest/gtest.h>

#include <limits>

using kestrel_controllers::JointVelocityPid;
using kestrel_controllers::VelocityGains;

namespace
{
VelocityGains gains(double p, double i, double d, double i_clamp, double velocity_ff)
{
  VelocityGains g;
  g.p = p;
  g.i = i;
  g.d = d;
  g.i_clamp = i_clamp;
  g.velocity_ff = velocity_ff;
  return g;
}

TEST(JointVelocityPid, EachTermAddsItsShare)
{
  struct Case
  {
    const char* name;
    VelocityGains gains;
    double expected;  // for velocity 0.5, position error 0.1, velocity error -0.2 over 0.01 s
  };
  // The integral case gives 20 * 0.1 * 0.01 = 0.02. The clamp bounds this term after the gain is
  // applied, so with a clamp of 0.005 the command is 0.005.
  const Case cases[] = {
    { "feed-forward alone", gains(0, 0, 0, 0, 1.0), 0.5 },
    { "part of the feed-forward", gains(0, 0, 0, 0, 0.5), 0.25 },
    { "proportional", gains(10, 0, 0, 0, 0), 1.0 },
    { "integral within its clamp", gains(0, 20, 0, 1.0, 0), 0.02 },
    { "integral held at its clamp", gains(0, 20, 0, 0.005, 0), 0.005 },
    { "derivative of the error", gains(0, 0, 0.5, 0, 0), -0.1 },
    { "all together", gains(10, 20, 0.5, 1.0, 1.0), 0.5 + 1.0 + 0.02 - 0.1 },
  };
  for (const Case& c : cases)
  {
    JointVelocityPid pid(c.gains);
    EXPECT_NEAR(c.expected, pid.command(0.5, 0.1, -0.2, 0.01), 1e-12) << c.name;
  }
}

TEST(JointVelocityPid, IntegralAccumulatesOverPositivePeriodsAndFiniteErrorsUntilReset)
{
  JointVelocityPid pid(gains(0, 10, 0, 1.0, 0));
  EXPECT_NEAR(0.01, pid.command(0, 0.1, 0, 0.01), 1e-12);
  EXPECT_NEAR(0.02, pid.command(0, 0.1, 0, 0.01), 1e-12);
  // A period that is not positive or an error that is not finite adds nothing.
  EXPECT_NEAR(0.02, pid.command(0, 0.1, 0, 0.0), 1e-12);
  EXPECT_NEAR(0.02, pid.command(0, 0.1, 0, -0.01), 1e-12);
  pid.command(0, std::numeric_limits<double>::quiet_NaN(), 0, 0.01);
  // With zero errors and no other gains, the command shows the stored integral alone, which the
  // NaN must have left intact.
  EXPECT_NEAR(0.02, pid.command(0, 0, 0, 0.01), 1e-12);
  // The clamp holds either way.
  for (int i = 0; i < 1000; ++i)
  {
    pid.command(0, -1.0, 0, 0.01);
  }
  // Unclamped, 1000 steps of -0.1 would have brought the term to about -100.
  EXPECT_NEAR(-1.0, pid.command(0, 0, 0, 0.01), 1e-12);
  pid.reset();
  EXPECT_EQ(0.0, pid.command(0, 0, 0, 0.01));
}
}  // namespace
