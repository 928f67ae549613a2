/*
 * Tests how GoalValidator turns a FollowJointTrajectory goal, or a bare trajectory, into a
 * TrajectoryCommand, or refuses it with an error code and a message. The tests start from one
 * small valid goal, change what they are about, and read it at a fixed time. Accepted commands are
 * judged by their start time, their tolerances and the positions sampled from their trajectory,
 * which is given its starting state with begin() before it is sampled.
 */
#include <kestrel_controllers/goal_validation.h>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using control_msgs::FollowJointTrajectoryGoal;
using control_msgs::FollowJointTrajectoryResult;
using kestrel_controllers::GoalValidator;
using kestrel_controllers::TrajectoryCommand;
using kestrel_controllers::TrajectoryPoint;

namespace
{
// A fixed time keeps the results independent of the clock. It lies well above 0 because ros::Time
// cannot be negative and the tests subtract up to 3 s from it.
const ros::Time now(1000.0);

// Position tolerances differ from joint to joint and between path and goal, so that a value taken
// from the wrong joint or the wrong list shows up.
kestrel_controllers::Tolerances defaults()
{
  kestrel_controllers::Tolerances t;
  t.path = { { 0.1, 0.0 }, { 0.2, 0.0 }, { 0.3, 0.0 } };
  t.goal = { { 0.01, 0.05 }, { 0.02, 0.05 }, { 0.03, 0.05 } };
  t.goal_time = 0.5;
  return t;
}

// Its joint order a, b, c is the one in which commands hold positions and tolerances, whatever
// order a goal uses.
const GoalValidator validator({ "a", "b", "c" }, defaults());

trajectory_msgs::JointTrajectoryPoint point(double time, std::vector<double> positions)
{
  trajectory_msgs::JointTrajectoryPoint p;
  p.positions = std::move(positions);
  p.time_from_start = ros::Duration(time);
  return p;
}

/// A valid goal, its joints in another order than the controller's.
FollowJointTrajectoryGoal goal()
{
  FollowJointTrajectoryGoal g;
  g.trajectory.joint_names = { "c", "a", "b" };
  // Positions follow joint_names: at 0.5 s, c is 3, a is 1 and b is 2, which in the controller's
  // order reads 1, 2, 3. The second point likewise becomes 4, 5, 6.
  g.trajectory.points = { point(0.5, { 3.0, 1.0, 2.0 }), point(1.0, { 6.0, 4.0, 5.0 }) };
  return g;
}

/// `count` valid points, 1 ms apart.
std::vector<trajectory_msgs::JointTrajectoryPoint> points(std::size_t count)
{
  std::vector<trajectory_msgs::JointTrajectoryPoint> all;
  for (std::size_t i = 1; i <= count; ++i)
  {
    // Counting from 1 puts the first point at 0.001 s, and each later one strictly after its
    // predecessor, so only the number of points can make the goal invalid.
    all.push_back(point(0.001 * i, { 0.0, 0.0, 0.0 }));
  }
  return all;
}

control_msgs::JointTolerance tolerance(const std::string& name, double position, double velocity)
{
  control_msgs::JointTolerance t;
  t.name = name;
  t.position = position;
  t.velocity = velocity;
  return t;
}

TrajectoryPoint sampled(const TrajectoryCommand& command, double time)
{
  TrajectoryPoint out(3);
  command.trajectory.sample(time, out);
  return out;
}
}  // namespace

// Each case breaks one thing in an otherwise valid goal and expects the exact code and text.
// Messages name joints in the goal's order, so index 2 is 'b'. Times must strictly increase: with
// the first point at 0.5 s, a second one at 0.5 s is refused just like one at 0.2 s. A stamp 3 s
// old with the last point at 1 s means the motion ended 2 s ago.
TEST(GoalValidation, RefusesEachKindOfInvalidGoalAndSaysWhy)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case
  {
    std::function<void(FollowJointTrajectoryGoal&)> spoil;
    int32_t error_code;
    std::string error_string;
  };
  const Case cases[] = {
    { [](auto& g) { g.trajectory.joint_names[1] = "x"; }, FollowJointTrajectoryResult::INVALID_JOINTS,
      "Unknown joint 'x'; this controller moves a, b, c." },
    { [](auto& g) { g.trajectory.joint_names[1] = "c"; }, FollowJointTrajectoryResult::INVALID_JOINTS,
      "Joint 'c' appears twice in the trajectory." },
    { [](auto& g) {
       // The positions of the last joint, 'b', go with its name, so that the counts still agree
       // and the missing joint is the only error left to report.
       g.trajectory.joint_names.pop_back();
       for (auto& p : g.trajectory.points)
         p.positions.pop_back();
     },
      FollowJointTrajectoryResult::INVALID_JOINTS, "The trajectory lacks joint 'b'; it must give all of a, b, c." },
    { [](auto& g) { g.trajectory.points.clear(); }, FollowJointTrajectoryResult::INVALID_GOAL,
      "The trajectory has no points." },
    { [](auto& g) { g.trajectory.points = points(100001); }, FollowJointTrajectoryResult::INVALID_GOAL,
      "The trajectory has 100001 points, more than the 100000 that this controller takes." },
    { [](auto& g) { g.trajectory.points[1].positions.pop_back(); }, FollowJointTrajectoryResult::INVALID_GOAL,
      "Point 1 has 2 positions for 3 joints." },
    { [](auto& g) { g.trajectory.points[0].velocities = { 0.0 }; }, FollowJointTrajectoryResult::INVALID_GOAL,
      "Point 0 has 1 velocities for 3 joints." },
    { [](auto& g) { g.trajectory.points[0].accelerations = { 0.0, 0.0, 0.0, 0.0 }; },
      FollowJointTrajectoryResult::INVALID_GOAL, "Point 0 has 4 accelerations for 3 joints." },
    { [](auto& g) { g.trajectory.points[1].accelerations = { 0.0, 0.0, 0.0 }; },
      FollowJointTrajectoryResult::INVALID_GOAL, "Point 1 has accelerations but no velocities." },
    { [nan](auto& g) { g.trajectory.points[1].positions[2] = nan; }, FollowJointTrajectoryResult::INVALID_GOAL,
      "Point 1 has positions that are not finite: nan for joint 'b'." },
    { [](auto& g) { g.trajectory.points[0].time_from_start = ros::Duration(-0.1); },
      FollowJointTrajectoryResult::INVALID_GOAL, "Point 0 at -0.1 s lies before the start." },
    { [](auto& g) { g.trajectory.points[1].time_from_start = ros::Duration(0.5); },
      FollowJointTrajectoryResult::INVALID_GOAL, "Point 1 at 0.5 s is not later than the point before it." },
    { [](auto& g) { g.trajectory.points[1].time_from_start = ros::Duration(0.2); },
      FollowJointTrajectoryResult::INVALID_GOAL, "Point 1 at 0.2 s is not later than the point before it." },
    { [](auto& g) { g.trajectory.header.stamp = now - ros::Duration(3.0); },
      FollowJointTrajectoryResult::OLD_HEADER_TIMESTAMP,
      "The trajectory ended 2 s before it arrived (its header stamp lies in the past)." },
    { [](auto& g) { g.path_tolerance = { tolerance("q", 0.1, 0.0) }; }, FollowJointTrajectoryResult::INVALID_JOINTS,
      "The path tolerance names unknown joint 'q'." },
    { [nan](auto& g) { g.goal_tolerance = { tolerance("a", nan, 0.0) }; }, FollowJointTrajectoryResult::INVALID_GOAL,
      "The goal tolerance of joint 'a' is not finite." },
    { [](auto& g) { g.goal_time_tolerance = ros::Duration(-1.0); }, FollowJointTrajectoryResult::INVALID_GOAL,
      "The goal time tolerance is negative (-1 s)." },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.error_string);
    // A fresh goal for each case, so that the damage done by one does not carry over into the
    // next.
    FollowJointTrajectoryGoal g = goal();
    c.spoil(g);
    TrajectoryCommand command;
    const kestrel_controllers::GoalCheck check = validator.read(g, now, command);
    EXPECT_FALSE(check);
    EXPECT_EQ(check.error_code, c.error_code);
    EXPECT_EQ(check.error_string, c.error_string);
  }
}

TEST(GoalValidation, TakesTrajectoriesUpToTheirLimitOfPoints)
{
  // The last argument is the limit on points, here 3: counts 1 to 3 pass, the limit itself
  // included, while 4 and 50 are refused.
  const GoalValidator limited({ "a", "b", "c" }, defaults(), 10.0, {}, 3);
  for (const std::size_t count : { 1, 2, 3, 4, 50 })
  {
    SCOPED_TRACE(count);
    FollowJointTrajectoryGoal g = goal();
    g.trajectory.points = points(count);
    TrajectoryCommand command;
    const kestrel_controllers::GoalCheck check = limited.read(g, now, command);
    EXPECT_EQ(static_cast<bool>(check), count <= 3) << check.error_string;
  }
}

TEST(GoalValidation, PutsJointsIntoTheControllersOrderAndStartsAtOnceWithoutStamp)
{
  TrajectoryCommand command;
  ASSERT_TRUE(validator.read(goal(), now, command));
  EXPECT_TRUE(command.start.isZero());
  // The trajectory needs the state it starts from before it can be sampled.
  command.trajectory.begin(TrajectoryPoint(3));
  // Sampled at the times of the points themselves, where the positions must be met exactly. The
  // later time comes first, so looking up a time must also work backwards.
  EXPECT_EQ(sampled(command, 1.0).position, (std::vector<double>{ 4.0, 5.0, 6.0 }));
  EXPECT_EQ(sampled(command, 0.5).position, (std::vector<double>{ 1.0, 2.0, 3.0 }));
}

TEST(GoalValidation, StampInTheFutureDelaysTheStartAndOneInThePastSkipsTheTimeElapsed)
{
  FollowJointTrajectoryGoal g = goal();
  g.trajectory.header.stamp = now + ros::Duration(2.0);
  TrajectoryCommand later;
  ASSERT_TRUE(validator.read(g, now, later));
  EXPECT_EQ(later.start, now + ros::Duration(2.0));
  // The end time counts from the start of the motion, so the 2 s of delay are not part of it.
  EXPECT_EQ(later.trajectory.endTime(), 1.0);

  // 0.6 s ago: the first point has passed and is dropped, the last one is 0.4 s ahead.
  g.trajectory.header.stamp = now - ros::Duration(0.6);
  TrajectoryCommand late;
  ASSERT_TRUE(validator.read(g, now, late));
  EXPECT_TRUE(late.start.isZero());
  EXPECT_NEAR(late.trajectory.endTime(), 0.4, 1e-9);
  late.trajectory.begin(TrajectoryPoint(3));
  // Joint 'a' moves in a straight line from 0 to 4 within the remaining 0.4 s, so it is at 2 after
  // 0.2 s.
  EXPECT_NEAR(sampled(late, 0.2).position[0], 2.0, 1e-9);
}

TEST(GoalValidation, GoalTolerancesOverrideTheDefaultsPositiveSetsZeroKeepsNegativeTurnsOff)
{
  FollowJointTrajectoryGoal g = goal();
  g.path_tolerance = { tolerance("b", 0.7, 0.0), tolerance("c", -1.0, 2.0) };
  g.goal_tolerance = { tolerance("a", 0.0, -1.0) };
  g.goal_time_tolerance = ros::Duration(1.5);
  TrajectoryCommand command;
  ASSERT_TRUE(validator.read(g, now, command));
  const kestrel_controllers::Tolerances& t = command.tolerances;
  // Joint 'a' is not named in the path tolerance and keeps 0.1, 'b' takes 0.7, and for 'c' the -1
  // turns the position check off, stored as 0, while its velocity tolerance becomes 2. In the goal
  // tolerance of 'a', 0 keeps the default 0.01 and -1 replaces 0.05 with 0.
  EXPECT_EQ(t.path[0].position, 0.1);
  EXPECT_EQ(t.path[1].position, 0.7);
  EXPECT_EQ(t.path[2].position, 0.0);
  EXPECT_EQ(t.path[2].velocity, 2.0);
  EXPECT_EQ(t.goal[0].position, 0.01);
  EXPECT_EQ(t.goal[0].velocity, 0.0);
  EXPECT_EQ(t.goal_time, 1.5);

  TrajectoryCommand plain;
  // A bare trajectory carries no tolerances, so the defaults must arrive unchanged.
  ASSERT_TRUE(validator.read(goal().trajectory, now, plain));
  EXPECT_EQ(plain.tolerances.goal_time, 0.5);
  EXPECT_EQ(plain.tolerances.goal[2].position, 0.03);
}
