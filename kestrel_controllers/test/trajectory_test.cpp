/*
 * Checks interpolation between waypoints, the start from a given state, the rest after the end and
 * the ramp to a stop. A trajectory is built from waypoints, told by begin() which state it starts
 * in, and then sampled at times counted from that start; a stop ramp gets its state from
 * rampToStop() instead. The two joints get different values, often mirrored in sign, so that a
 * mix-up between them shows.
 */
#include <kestrel_controllers/trajectory.h>

#include <gtest/gtest.h>

#include <cmath>

using kestrel_controllers::Trajectory;
using kestrel_controllers::TrajectoryPoint;

namespace
{
/// A waypoint of two joints; velocities and accelerations only when given.
TrajectoryPoint waypoint(double time, std::vector<double> position, std::vector<double> velocity = {},
                         std::vector<double> acceleration = {})
{
  TrajectoryPoint p;
  p.time = time;
  p.position = std::move(position);
  p.velocity = std::move(velocity);
  p.acceleration = std::move(acceleration);
  return p;
}

/// A full state of two joints.
TrajectoryPoint state(std::vector<double> position, std::vector<double> velocity, std::vector<double> acceleration)
{
  return waypoint(0.0, std::move(position), std::move(velocity), std::move(acceleration));
}

TrajectoryPoint sampled(const Trajectory& trajectory, double time)
{
  // sample() writes into a point that the caller provides, so it gets one sized for two joints.
  TrajectoryPoint out(2);
  trajectory.sample(time, out);
  return out;
}
}  // namespace

// The spline between two waypoints is as rich as the poorer of the two: between a waypoint with velocities and
// one without, the joint moves at constant speed; between two with velocities it matches them.
TEST(Trajectory, SplineOrderFollowsWhatBothWaypointsGive)
{
  const TrajectoryPoint rest = state({ 0.0, 0.0 }, { 0.0, 0.0 }, { 0.0, 0.0 });
  struct Case
  {
    const char* name;
    TrajectoryPoint second;
    double expected_velocity_at_start_of_segment;
  };
  const Case cases[] = {
    { "positions only: linear", waypoint(2.0, { 1.0, -1.0 }), 1.0 },
    { "velocities: cubic from the first waypoint's velocity", waypoint(2.0, { 1.0, -1.0 }, { 0.0, 0.0 }), 0.5 },
    { "accelerations: quintic", waypoint(2.0, { 1.0, -1.0 }, { 0.0, 0.0 }, { 0.0, 0.0 }), 0.5 },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // The segment under test covers 1 rad in 1 s: a linear one runs at 1.0 rad/s throughout, while
    // the richer ones leave with the first waypoint's own 0.5.
    Trajectory t({ waypoint(1.0, { 0.0, 0.0 }, { 0.5, -0.5 }, { 0.0, 0.0 }), c.second });
    t.begin(rest);
    // In the linear case the velocity jumps at the waypoint, so the sample is taken 1 ns later,
    // inside the second segment.
    const TrajectoryPoint just_after = sampled(t, 1.0 + 1e-9);
    EXPECT_NEAR(just_after.velocity[0], c.expected_velocity_at_start_of_segment, 1e-6);
    EXPECT_NEAR(just_after.velocity[1], -c.expected_velocity_at_start_of_segment, 1e-6);
    EXPECT_NEAR(sampled(t, 2.0).position[0], 1.0, 1e-12);
    EXPECT_NEAR(sampled(t, 1.5).position[1], -sampled(t, 1.5).position[0], 1e-12);
  }
}

TEST(Trajectory, StartsFromTheStateItBeginsInWhenTheFirstWaypointLiesAhead)
{
  Trajectory t({ waypoint(2.0, { 1.0, 2.0 }, { 0.0, 0.0 }) });
  // With the waypoint 2 s ahead, this state serves as the start of the first segment, its velocity
  // of 0.2 included.
  t.begin(state({ 0.5, -0.5 }, { 0.2, 0.0 }, { 0.0, 0.0 }));
  const TrajectoryPoint start = sampled(t, 0.0);
  EXPECT_DOUBLE_EQ(start.position[0], 0.5);
  EXPECT_DOUBLE_EQ(start.position[1], -0.5);
  EXPECT_NEAR(start.velocity[0], 0.2, 1e-12);
  EXPECT_NEAR(sampled(t, 2.0).position[1], 2.0, 1e-12);
  EXPECT_EQ(t.endTime(), 2.0);
}

TEST(Trajectory, FirstWaypointAtTimeZeroIsTakenAsTheStart)
{
  Trajectory t({ waypoint(0.0, { 1.0, 1.0 }), waypoint(1.0, { 2.0, 3.0 }) });
  // This state is passed over: joint 1 goes linearly from 1 to 3 in 1 s and so stands at 2
  // halfway.
  t.begin(state({ 0.0, 0.0 }, { 0.0, 0.0 }, { 0.0, 0.0 }));
  EXPECT_DOUBLE_EQ(sampled(t, 0.0).position[0], 1.0);
  EXPECT_DOUBLE_EQ(sampled(t, 0.5).position[1], 2.0);
}

TEST(Trajectory, IsContinuousThroughWaypointsAndHoldsTheLastOneAfterTheEnd)
{
  Trajectory t({ waypoint(1.0, { 1.0, 0.0 }, { 1.0, 0.0 }), waypoint(2.0, { 2.0, 1.0 }, { 0.0, 0.0 }),
                 waypoint(3.5, { 0.0, 0.0 }, { 0.0, 0.0 }) });
  t.begin(state({ 0.0, 0.0 }, { 0.0, 0.0 }, { 0.0, 0.0 }));
  for (double knot : { 1.0, 2.0 })
  {
    // The samples lie 2 ns apart; at no more than 1 rad/s around these knots a joint moves about
    // 2e-9 rad between them, so only a real break exceeds the limits.
    const TrajectoryPoint before = sampled(t, knot - 1e-9);
    const TrajectoryPoint after = sampled(t, knot + 1e-9);
    for (int j = 0; j < 2; ++j)
    {
      EXPECT_NEAR(before.position[j], after.position[j], 1e-7);
      EXPECT_NEAR(before.velocity[j], after.velocity[j], 1e-6);
    }
  }
  const TrajectoryPoint late = sampled(t, 10.0);
  EXPECT_DOUBLE_EQ(late.position[0], 0.0);
  EXPECT_DOUBLE_EQ(late.velocity[0], 0.0);
  // The position is held past the end, but the time stays the one asked for, not the last
  // waypoint's 3.5.
  EXPECT_EQ(late.time, 10.0);
}

// A linear segment moves at constant speed up to its last waypoint; holding there must read as standing still,
// or a goal's stopped-velocity check could never pass.
TEST(Trajectory, EndOfPositionsOnlyTrajectoryIsAtRest)
{
  Trajectory t({ waypoint(1.0, { 1.0, -2.0 }) });
  t.begin(state({ 0.0, 0.0 }, { 0.0, 0.0 }, { 0.0, 0.0 }));
  EXPECT_NEAR(sampled(t, 0.999).velocity[1], -2.0, 1e-12);
  // The end time itself already counts as rest, not only the times after it.
  for (double time : { 1.0, 3.0 })
  {
    const TrajectoryPoint end = sampled(t, time);
    EXPECT_EQ(end.position, (std::vector<double>{ 1.0, -2.0 }));
    EXPECT_EQ(end.velocity, (std::vector<double>{ 0.0, 0.0 }));
  }
}

TEST(Trajectory, RampToStopComesToRestWithinItsDurationWithoutTurningBack)
{
  // Made for a number of joints and filled by rampToStop(), so one object serves both ramps below.
  Trajectory ramp = Trajectory::stopRamp(2);
  const TrajectoryPoint moving = state({ 1.0, -1.0 }, { 0.8, -0.4 }, { 0.0, 0.0 });
  ramp.rampToStop(moving, 0.5);
  EXPECT_DOUBLE_EQ(ramp.endTime(), 0.5);
  double previous_speed = 0.8;
  for (double t = 0.0; t <= 0.5; t += 0.01)
  {
    const TrajectoryPoint p = sampled(ramp, t);
    // A speed below zero would mean that the joint swings back.
    EXPECT_GE(p.velocity[0], -1e-12);
    EXPECT_LE(p.velocity[0], previous_speed + 1e-12);
    previous_speed = p.velocity[0];
  }
  // Sampled apart from the loop, whose summed steps of 0.01 may miss 0.5. The mean speed is half
  // the initial one: joint 0 goes 0.8 * 0.5 / 2 = 0.2 past 1.0, joint 1 goes 0.4 * 0.5 / 2 = 0.1
  // past -1.0.
  const TrajectoryPoint end = sampled(ramp, 0.5);
  EXPECT_NEAR(end.position[0], 1.2, 1e-12);
  EXPECT_NEAR(end.position[1], -1.1, 1e-12);
  EXPECT_NEAR(end.velocity[1], 0.0, 1e-12);

  // A duration of zero means standing at the given position at once, with no velocity left.
  ramp.rampToStop(moving, 0.0);
  EXPECT_DOUBLE_EQ(sampled(ramp, 0.3).position[0], 1.0);
  EXPECT_DOUBLE_EQ(sampled(ramp, 0.3).velocity[0], 0.0);
}
