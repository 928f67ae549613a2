/*
 * Checks the tolerance test in two halves: a table of three-joint errors goes through
 * `withinTolerances`, which judges them and fills in a violation, and hand-made violations go
 * through `describe`, which words them with the joint's name and unit.
 */
#include <kestrel_controllers/tolerances.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using kestrel_controllers::StateTolerance;
using kestrel_controllers::ToleranceViolation;
using kestrel_controllers::TrajectoryPoint;

TEST(Tolerances, FindsTheFirstJointOutsideItsTolerance)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case
  {
    const char* name;
    std::vector<double> position_error, velocity_error;
    bool within;
    std::size_t joint;
    bool velocity;
    double error;
  };
  // A tolerance of 0 leaves that quantity unchecked: joint 0 is held to position only, joint 1 to
  // velocity only, joint 2 to both.
  const std::vector<StateTolerance> tolerances = { { 0.1, 0.0 }, { 0.0, 0.5 }, { 0.2, 0.3 } };
  // The first row puts errors exactly on their limits (0.1, -0.5, -0.2, 0.3), which still pass;
  // its 9.0s fall on unchecked quantities. The last three fields matter only when `within` is
  // false.
  const Case cases[] = {
    { "inside, and unchecked quantities ignored", { 0.1, 9.0, -0.2 }, { 9.0, -0.5, 0.3 }, true, 0, false, 0.0 },
    { "position of the first joint, negative", { -0.11, 0.0, 0.0 }, { 0.0, 0.0, 0.0 }, false, 0, false, -0.11 },
    { "velocity of the second joint", { 0.0, 0.0, 0.0 }, { 0.0, 0.6, 0.0 }, false, 1, true, 0.6 },
    { "position before velocity of the same joint", { 0.0, 0.0, 0.25 }, { 0.0, 0.0, 0.4 }, false, 2, false, 0.25 },
    { "a measurement that is not a number", { 0.0, 0.0, 0.0 }, { 0.0, 0.0, nan }, false, 2, true, nan },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    TrajectoryPoint error(3);
    error.position = c.position_error;
    error.velocity = c.velocity_error;
    ToleranceViolation v;
    EXPECT_EQ(kestrel_controllers::withinTolerances(error, tolerances, v), c.within);
    if (!c.within)
    {
      EXPECT_EQ(v.joint, c.joint);
      EXPECT_EQ(v.velocity, c.velocity);
      EXPECT_EQ(v.tolerance, c.velocity ? tolerances[c.joint].velocity : tolerances[c.joint].position);
      // NaN compares unequal even to itself, so `EXPECT_EQ` would fail on a correctly reported
      // NaN.
      if (!std::isnan(c.error))
      {
        EXPECT_EQ(v.error, c.error);
      }
    }
  }
}

TEST(Tolerances, DescriptionNamesTheJointAndTheAmount)
{
  // `velocity` stays unset at first: the position wording below relies on it defaulting to false.
  ToleranceViolation v;
  v.joint = 1;
  v.error = -0.25;
  v.tolerance = 0.1;
  EXPECT_EQ(kestrel_controllers::describe(v, { "a", "elbow" }), "joint 'elbow' position error -0.25 rad exceeds 0.1 rad");
  v.velocity = true;
  EXPECT_EQ(kestrel_controllers::describe(v, { "a", "elbow" }),
            "joint 'elbow' velocity error -0.25 rad/s exceeds 0.1 rad/s");
}
