/*
 * Runs a trajectory controller on a simulated arm and checks both what an action client is told
 * and what the arm was commanded. The fixture sets parameters, initialises the controller, starts
 * the arm's 500 Hz loop and connects a client. Tests then send goals from their own thread while
 * the loop thread updates the controller and records cycles. They disturb the arm by scaling,
 * blocking, stopping or moving it, and judge the motion from recorded cycles, mostly by counting
 * them rather than by the clock. The last two tests do without the fixture: one arm reports no
 * robot status, and one set of configurations must be refused.
 */
#include "simulated_arm.h"

#include <kestrel_controllers/scaled_joint_trajectory_controller.h>

#include <actionlib/client/simple_action_client.h>
#include <control_msgs/FollowJointTrajectoryAction.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include <unistd.h>

using actionlib::SimpleClientGoalState;
using control_msgs::FollowJointTrajectoryGoal;
using control_msgs::FollowJointTrajectoryResult;

namespace
{
// The order matters: tests address joints by index, so 0 is the shoulder, 1 the elbow and 2 the
// wrist, and the names must match the robot description.
const std::vector<std::string> joints = { "shoulder", "elbow", "wrist" };
// In rad, for every joint. The blocked joint test looks for this value in the error text, so
// change both together.
const double path_tolerance = 0.1;
/// What a command to the robot can carry, less than the wrist's range below.
const double command_limit = 2.5;
/// The elbow turns without end; only the command range bounds it.
const char* const robot_description = R"(<robot name="arm">
  <link name="base"/><link name="upper"/><link name="fore"/><link name="hand"/>
  <joint name="shoulder" type="revolute"><parent link="base"/><child link="upper"/>
    <limit lower="-1.5" upper="1.5" effort="1" velocity="2"/></joint>
  <joint name="elbow" type="continuous"><parent link="upper"/><child link="fore"/></joint>
  <joint name="wrist" type="revolute"><parent link="fore"/><child link="hand"/>
    <limit lower="-3" upper="3" effort="1" velocity="2"/></joint>
</robot>)";

/// Every stop cause, each with the sentence a result must carry.
const kestrel_controllers::RobotStopCause stop_causes[] = {
  kestrel_controllers::RobotStopCause::PROGRAM_NOT_RUNNING,
  kestrel_controllers::RobotStopCause::PROGRAM_STOPPED,
  kestrel_controllers::RobotStopCause::CONTROL_HANDED_BACK,
  kestrel_controllers::RobotStopCause::COMMAND_CONNECTION_LOST,
  kestrel_controllers::RobotStopCause::ROBOT_CONNECTION_LOST,
};

/// A goal through three waypoints whose joints move in different proportions, so the path bends.
FollowJointTrajectoryGoal bentGoal()
{
  FollowJointTrajectoryGoal goal;
  goal.trajectory.joint_names = joints;
  // Seconds from the start, then shoulder, elbow and wrist in rad. The fastest stretch is 0.3 rad
  // in 0.3 s, or 1 rad/s, half of what the arm can do at full scaling, so it can keep up. The
  // wrist turns back on the last stretch.
  const std::vector<std::pair<double, std::vector<double>>> waypoints = {
    { 0.3, { 0.3, 0.05, -0.1 } }, { 0.6, { 0.4, 0.35, -0.2 } }, { 0.9, { 0.6, 0.4, 0.1 } }
  };
  for (const auto& w : waypoints)
  {
    trajectory_msgs::JointTrajectoryPoint p;
    p.time_from_start = ros::Duration(w.first);
    p.positions = w.second;
    goal.trajectory.points.push_back(p);
  }
  return goal;
}

/// A goal of `points` waypoints that turns the shoulder by 0.26 rad in 10 s: one that takes a while to check.
FollowJointTrajectoryGoal largeGoal(std::size_t points)
{
  FollowJointTrajectoryGoal goal;
  goal.trajectory.joint_names = joints;
  goal.trajectory.points.resize(points);
  for (std::size_t i = 0; i < points; ++i)
  {
    // Counting from 1 keeps the first time above zero and puts the last waypoint exactly at the
    // end: 4 points give shares 0.25, 0.5, 0.75 and 1.
    const double share = static_cast<double>(i + 1) / points;
    goal.trajectory.points[i].time_from_start = ros::Duration(10.0 * share);
    goal.trajectory.points[i].positions = { 0.26 * share, 0.0, 0.0 };
  }
  return goal;
}

/// How many of `cycles` from `from` on moved the arm: the time a motion took, in cycles, whatever the load of the
/// machine.
std::size_t movingCycles(const std::vector<SimulatedArm::Cycle>& cycles, std::size_t from = 0)
{
  std::size_t moving = 0;
  // Each cycle is compared with the one before it, so cycle `from` itself never counts. With
  // `from` taken from restartAt(), the jump of the arm moved by hand is left out. Fewer than two
  // cycles give 0.
  for (std::size_t i = from + 1; i < cycles.size(); ++i)
  {
    moving += cycles[i].position != cycles[i - 1].position;
  }
  return moving;
}

/// How far the furthest of `path`'s positions lies from the polyline through `reference`.
double deviation(const std::vector<SimulatedArm::Cycle>& path, const std::vector<SimulatedArm::Cycle>& reference)
{
  // The largest, over the path, of the distance to the nearest recorded reference position. It is
  // one-sided: a path that covers only part of the reference still scores low, and an empty path
  // scores 0, so callers also check that the goal was reached. An empty reference gives infinity.
  double worst = 0.0;
  for (const SimulatedArm::Cycle& c : path)
  {
    double nearest = std::numeric_limits<double>::infinity();
    for (const SimulatedArm::Cycle& r : reference)
    {
      double d = 0.0;
      for (std::size_t j = 0; j < joints.size(); ++j)
      {
        // The distance between two positions is that of the joint that differs most, in rad, so a
        // bound on it holds for every joint.
        d = std::max(d, std::abs(c.position[j] - r.position[j]));
      }
      nearest = std::min(nearest, d);
    }
    worst = std::max(worst, nearest);
  }
  return worst;
}

// Gives each test its own controller, arm, namespace and client, with the loop already running and
// the action server connected when the test body starts.
class ControllerTest : public ::testing::Test
{
protected:
  using Client = actionlib::SimpleActionClient<control_msgs::FollowJointTrajectoryAction>;

  // The order counts: the parameters must be there before initRequest() reads them, and the
  // controller must be initialised before run(), because the loop thread starts it at once.
  void SetUp() override
  {
    // Counts across tests, so each gets fresh parameters and topics (`/trajectory_controller_0`,
    // then `_1`) and hears nothing from the server of the test before.
    static int instance = 0;
    ns = "/trajectory_controller_" + std::to_string(instance++);
    ros::NodeHandle nh(ns);
    nh.setParam("joints", joints);
    // In seconds. The pause test stands still for 1.5 s, three times this, to show that a pause
    // does not use it up.
    nh.setParam("constraints/goal_time", 0.5);
    nh.setParam("constraints/stopped_velocity_tolerance", 0.05);
    for (const std::string& joint : joints)
    {
      nh.setParam("constraints/" + joint + "/trajectory", path_tolerance);
      nh.setParam("constraints/" + joint + "/goal", 0.01);
    }
    // 0.3 s is 150 cycles of 2 ms; the cancel test waits 250 cycles to be past it.
    nh.setParam("stop_trajectory_duration", 0.3);
    nh.setParam("action_monitor_rate", 50.0);
    // The memory test sleeps for longer than this so that finished goals have been dropped; raise
    // its sleep if this grows.
    nh.setParam("follow_joint_trajectory/status_list_timeout", 1.0);
    // The robot description sits under the root handle, apart from the controller's own
    // parameters, so the controller has to look for it there.
    ros::NodeHandle root(ns + "/robot");
    root.setParam("robot_description", robot_description);
    arm.status().setCommandLimit(command_limit);
    controller_interface::ControllerBase::ClaimedResources claims;
    // Called through the base class, as a controller manager would. The claims are only an output
    // that the call requires; no test looks at them.
    ASSERT_TRUE(static_cast<controller_interface::ControllerBase&>(controller).initRequest(&arm, root, nh, claims));
    arm.run(controller);
    client = std::make_unique<Client>(ns + "/follow_joint_trajectory");
    ASSERT_TRUE(client->waitForServer(ros::Duration(10.0)));
  }

  /// Sends `goal` and waits for its end.
  void execute(const FollowJointTrajectoryGoal& goal, double at_most = 10.0)
  {
    client->sendGoal(goal);
    EXPECT_TRUE(client->waitForResult(ros::Duration(at_most)));
  }

  /// Waits until the arm has moved in `count` cycles from cycle `from` on: that far into a goal's motion.
  void waitForMotion(std::size_t count, std::size_t from = 0)
  {
    // The predicate runs with the arm's mutex held, so it must use the cycles it is handed;
    // calling arm.cycles() or arm.position() inside it would deadlock.
    ASSERT_TRUE(arm.waitUntil([&](const auto& cycles) { return movingCycles(cycles, from) >= count; }))
        << "the arm has not moved for " << count << " cycles";
  }

  /// The cycles from `from` on.
  std::vector<SimulatedArm::Cycle> cyclesFrom(std::size_t from) const
  {
    const std::vector<SimulatedArm::Cycle> all = arm.cycles();
    // An index from restartAt() names a cycle that may not have run yet; the minimum turns that
    // into an empty result instead of a range past the end.
    return std::vector<SimulatedArm::Cycle>(all.begin() + std::min(from, all.size()), all.end());
  }

  // Members are destroyed in reverse order, so the arm's destructor joins its loop thread before
  // the controller goes. Declared the other way round, the loop could update a destroyed
  // controller.
  kestrel_controllers::ScaledJointTrajectoryController controller;  // outlives the arm's loop
  SimulatedArm arm{ joints };
  std::string ns;
  std::unique_ptr<Client> client;
};

TEST_F(ControllerTest, HalfSpeedTakesTwiceAsLongOnTheSamePathAndBothSucceed)
{
  execute(bentGoal());
  EXPECT_EQ(client->getState(), SimpleClientGoalState::SUCCEEDED);
  const std::vector<SimulatedArm::Cycle> reference = arm.cycles();

  // The first goal left the arm at its end. Both runs must start from the same place for their
  // paths and cycle counts to compare, and `back` separates the second run from the first.
  const std::size_t back = arm.restartAt({ 0.0, 0.0, 0.0 });
  arm.setScaling(0.5);
  execute(bentGoal());
  EXPECT_EQ(client->getState(), SimpleClientGoalState::SUCCEEDED);
  EXPECT_EQ(client->getResult()->error_code, FollowJointTrajectoryResult::SUCCESSFUL);

  const std::vector<SimulatedArm::Cycle> slow = cyclesFrom(back);
  EXPECT_NEAR(movingCycles(reference), 450, 3);  // 0.9 s at 500 Hz
  // Half the scaling doubles the time: 0.9 s / 0.5 = 1.8 s, which is 900 cycles of 2 ms.
  EXPECT_NEAR(movingCycles(slow), 900, 3);
  EXPECT_LT(deviation(slow, reference), 0.01);
  // The deviation alone would accept a path that stopped short, so the wrist's end position is
  // checked too.
  EXPECT_NEAR(arm.position()[2], 0.1, 0.01);
}

TEST_F(ControllerTest, PauseStopsTheMotionAndPlayFinishesOnTheSamePath)
{
  execute(bentGoal());
  const std::vector<SimulatedArm::Cycle> reference = arm.cycles();
  const std::size_t back = arm.restartAt({ 0.0, 0.0, 0.0 });

  client->sendGoal(bentGoal());
  // 0.4 s lies between the waypoints at 0.3 s and 0.6 s, so the pause falls in the middle of the
  // bent path.
  waitForMotion(200, back);  // 0.4 s into the motion
  arm.setScaling(0.0);
  ASSERT_TRUE(arm.waitForCycles(2));  // the cycle that reads the scaling of 0 stands still
  const std::vector<double> paused_at = arm.position();
  ASSERT_TRUE(arm.waitForCycles(750));  // 1.5 s, far longer than the goal time
  // Exact equality holds because a scaling of 0 leaves the arm no reach in a cycle: its step is
  // clamped to 0.
  EXPECT_EQ(arm.position(), paused_at);
  EXPECT_EQ(client->getState(), SimpleClientGoalState::ACTIVE);

  arm.setScaling(1.0);
  EXPECT_TRUE(client->waitForResult(ros::Duration(5.0)));
  EXPECT_EQ(client->getState(), SimpleClientGoalState::SUCCEEDED);
  // Had the trajectory's time run on during the pause, the arm would have cut straight towards a
  // later point, away from the bend.
  EXPECT_LT(deviation(cyclesFrom(back), reference), 0.01);
}

TEST_F(ControllerTest, BlockedJointAbortsWithPathToleranceViolatedNamingTheJoint)
{
  client->sendGoal(bentGoal());
  waitForMotion(100);
  // The elbow stands at about 0.03 rad here and is due at 0.4, so its error must pass the
  // tolerance of 0.1 before the goal ends.
  arm.block(1);
  EXPECT_TRUE(client->waitForResult(ros::Duration(30.0)));
  EXPECT_EQ(client->getState(), SimpleClientGoalState::ABORTED);
  EXPECT_EQ(client->getResult()->error_code, FollowJointTrajectoryResult::PATH_TOLERANCE_VIOLATED);
  const std::string& why = client->getResult()->error_string;
  // The desired elbow gains at most 0.002 rad a cycle, so the first error beyond the tolerance
  // still begins with 0.1. The later digits vary and are left out of the search.
  EXPECT_NE(why.find("joint 'elbow' position error 0.1"), std::string::npos) << why;
  EXPECT_NE(why.find("exceeds 0.1 rad"), std::string::npos) << why;
}

TEST_F(ControllerTest, RestartHoldsThePositionTheArmWasMovedToUntilANewGoalComes)
{
  client->sendGoal(bentGoal());
  waitForMotion(150);
  const std::vector<double> moved = { -0.2, 0.25, 0.4 };
  // Stop, move and start happen under one lock, so no cycle runs between them and the first
  // recorded one already belongs to the restarted controller.
  const std::size_t restarted = arm.restartAt(moved);
  ASSERT_TRUE(arm.waitForCycles(250));
  const std::vector<SimulatedArm::Cycle> after = cyclesFrom(restarted);
  // Makes sure that the loop below has cycles to check; over an empty list it would pass without
  // testing anything.
  ASSERT_GE(after.size(), 250u);
  for (const SimulatedArm::Cycle& c : after)
  {
    for (std::size_t j = 0; j < joints.size(); ++j)
    {
      // Checked from the very first cycle, so even a single command left over from the old goal
      // fails the test.
      ASSERT_NEAR(c.command[j], moved[j], 1e-6);
      ASSERT_NEAR(c.position[j], moved[j], 1e-6);
    }
  }
  EXPECT_TRUE(client->waitForResult(ros::Duration(30.0)));
  EXPECT_EQ(client->getState(), SimpleClientGoalState::PREEMPTED);
}

TEST_F(ControllerTest, InvalidGoalsAreRejectedWithTheirErrorCodes)
{
  struct Case
  {
    const char* name;
    // Changes one thing in an otherwise valid goal, so that the expected code can only come from
    // that change.
    std::function<void(FollowJointTrajectoryGoal&)> spoil;
    int32_t error_code;
  };
  // The third waypoint gets 0.6 s, the time of the second, so equal times must be refused and not
  // only falling ones. A stamp 5 s old puts the whole trajectory of 0.9 s in the past.
  const Case cases[] = {
    { "unknown joint", [](auto& g) { g.trajectory.joint_names[0] = "knee"; }, FollowJointTrajectoryResult::INVALID_JOINTS },
    { "missing joint",
      [](auto& g) {
        // The names and the positions shrink together, so the sizes still match and the missing
        // wrist is the only thing wrong.
        g.trajectory.joint_names.pop_back();
        for (auto& p : g.trajectory.points)
          p.positions.pop_back();
      },
      FollowJointTrajectoryResult::INVALID_JOINTS },
    { "times not increasing", [](auto& g) { g.trajectory.points[2].time_from_start = ros::Duration(0.6); },
      FollowJointTrajectoryResult::INVALID_GOAL },
    { "sizes do not match", [](auto& g) { g.trajectory.points[1].velocities = { 0.0 }; },
      FollowJointTrajectoryResult::INVALID_GOAL },
    { "stamp too old", [](auto& g) { g.trajectory.header.stamp = ros::Time::now() - ros::Duration(5.0); },
      FollowJointTrajectoryResult::OLD_HEADER_TIMESTAMP },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    FollowJointTrajectoryGoal goal = bentGoal();
    c.spoil(goal);
    execute(goal, 5.0);
    EXPECT_EQ(client->getState(), SimpleClientGoalState::REJECTED);
    EXPECT_EQ(client->getResult()->error_code, c.error_code);
    EXPECT_FALSE(client->getResult()->error_string.empty());
  }
  // The arm starts at zero and moves only towards a command, so exact zeros show that no refused
  // goal moved it.
  EXPECT_EQ(arm.position(), (std::vector<double>{ 0.0, 0.0, 0.0 }));
}

TEST_F(ControllerTest, CancelRampsToAStopWithoutAJump)
{
  client->sendGoal(bentGoal());
  // At 0.45 s the elbow is on its fastest stretch, 1 rad/s, where a jump on stopping would show
  // most.
  waitForMotion(225);  // half way
  // Taken before the cancel is sent, so the record covers the change from the path to the stop
  // ramp.
  const std::size_t canceled = arm.cycles().size();
  client->cancelGoal();
  EXPECT_TRUE(client->waitForResult(ros::Duration(30.0)));
  EXPECT_EQ(client->getState(), SimpleClientGoalState::PREEMPTED);
  ASSERT_TRUE(arm.waitForCycles(250));  // the stop ramp lasts 150 cycles
  const std::vector<SimulatedArm::Cycle> after = cyclesFrom(canceled);
  double largest_step = 0.0;
  for (std::size_t i = 1; i < after.size(); ++i)
  {
    largest_step = std::max(largest_step, std::abs(after[i].command[1] - after[i - 1].command[1]));
  }
  // 1 rad/s over a cycle of 2 ms is 0.002 rad; with 5 % to spare the bound is 0.0021 rad.
  EXPECT_LT(largest_step, 1.0 * 0.002 * 1.05);  // never faster than the joint moved along the path
  // Equal commands 49 cycles apart show that the ramp has ended and the controller holds still.
  EXPECT_EQ(after[after.size() - 1].command, after[after.size() - 50].command);
  EXPECT_LT(arm.position()[1], 0.4 - 0.01);  // stopped before the goal
}

TEST_F(ControllerTest, TrajectoryOnTheCommandTopicMovesTheArmAndStateIsPublished)
{
  ros::NodeHandle nh(ns);
  std::mutex mutex;
  control_msgs::JointTrajectoryControllerStateConstPtr latest;
  // The callback shares `latest` with the test thread, hence the mutex. The subscriber is declared
  // after both, so it is gone before they are destroyed.
  ros::Subscriber sub = nh.subscribe<control_msgs::JointTrajectoryControllerState>(
      "state", 1, [&](const control_msgs::JointTrajectoryControllerStateConstPtr& msg) {
        std::lock_guard<std::mutex> lock(mutex);
        latest = msg;
      });
  const auto lastState = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    return latest;
  };
  ros::Publisher pub = nh.advertise<trajectory_msgs::JointTrajectory>("command", 1);
  // A message published before the controller has connected would be lost, so this waits up to 100
  // times 0.05 s, or 5 s.
  for (int i = 0; i < 100 && pub.getNumSubscribers() == 0; ++i)
  {
    ros::WallDuration(0.05).sleep();
  }
  pub.publish(bentGoal().trajectory);
  // The shoulder only rises along this path and ends at 0.6, so it alone tells that the arm has
  // arrived.
  const auto arrived = [](const std::vector<double>& position) { return std::abs(position[0] - 0.6) < 1e-3; };
  EXPECT_TRUE(arm.waitUntil([&](const auto& cycles) { return !cycles.empty() && arrived(cycles.back().position); }));
  // The state of a cycle at the end of the trajectory, once it has come through.
  const auto atTheEnd = [&](const control_msgs::JointTrajectoryControllerStateConstPtr& state) {
    // Both are needed: the shoulder comes within 0.001 of its end slightly before the trajectory
    // is over, while the wrist's desired position is 0.1 only at the very end. An empty pointer,
    // before the first message, counts as not there yet.
    return state && arrived(state->actual.positions) && std::abs(state->desired.positions[2] - 0.1) < 1e-9;
  };
  control_msgs::JointTrajectoryControllerStateConstPtr state = lastState();
  for (int i = 0; i < 3000 && !atTheEnd(state); ++i)
  {
    ros::WallDuration(0.01).sleep();
    state = lastState();
  }
  // Without this, a run in which no state came through would go on to dereference an empty
  // pointer.
  ASSERT_TRUE(state);
  EXPECT_EQ(state->joint_names, joints);
  EXPECT_NEAR(state->actual.positions[0], 0.6, 1e-3);
  EXPECT_NEAR(state->desired.positions[2], 0.1, 1e-9);
}

TEST_F(ControllerTest, RobotStoppingAbortsTheGoalNamingTheCauseAndGoalsAreRefusedUntilItRunsAgain)
{
  for (const kestrel_controllers::RobotStopCause cause : stop_causes)
  {
    const std::string why = kestrel_controllers::describe(cause);
    SCOPED_TRACE(why);
    // The previous round left its cause set; it has to be cleared before the controller starts
    // again, or the next goal would be refused.
    arm.status().setStopCause(kestrel_controllers::RobotStopCause::NONE);
    const std::size_t back = arm.restartAt({ 0.0, 0.0, 0.0 });
    client->sendGoal(bentGoal());
    waitForMotion(150, back);
    // The arm can already be moving while the client has not yet heard that its goal was accepted,
    // so this gives the status up to 10 s to arrive.
    for (int i = 0; i < 1000 && client->getState() == SimpleClientGoalState::PENDING; ++i)
    {
      ros::WallDuration(0.01).sleep();
    }
    ASSERT_EQ(client->getState(), SimpleClientGoalState::ACTIVE);

    const std::size_t stopped = arm.cycles().size();
    const ros::WallTime stopped_at = ros::WallTime::now();
    arm.status().setStopCause(cause);
    EXPECT_TRUE(client->waitForResult(ros::Duration(30.0)));
    // At once, not at the end of the goal; the bound leaves room for a loaded machine.
    EXPECT_LE((ros::WallTime::now() - stopped_at).toSec(), 5.0);
    EXPECT_EQ(client->getState(), SimpleClientGoalState::ABORTED);
    const std::string& result = client->getResult()->error_string;
    EXPECT_NE(result.find(why), std::string::npos) << result;

    execute(bentGoal(), 30.0);
    EXPECT_EQ(client->getState(), SimpleClientGoalState::REJECTED);
    EXPECT_EQ(client->getResult()->error_code, FollowJointTrajectoryResult::INVALID_GOAL);
    const std::string& refusal = client->getResult()->error_string;
    EXPECT_NE(refusal.find("The robot program is not running"), std::string::npos) << refusal;

    // Meanwhile it holds where the arm is.
    ASSERT_TRUE(arm.waitForCycles(100));
    // Leaves out the cycles around the change, in which the command may still be ahead of the arm.
    const std::vector<SimulatedArm::Cycle> after = cyclesFrom(stopped + 2);
    ASSERT_GT(after.size(), 50u);
    for (const SimulatedArm::Cycle& c : after)
    {
      // The arm stands still while the program is stopped, so the command can equal it exactly
      // only by following the arm instead of the old path. This leaves no distance to catch up
      // when the program runs again.
      ASSERT_EQ(c.command, c.position);
    }
  }
}

TEST_F(ControllerTest, StopEndsAGoalWhereverItsCheckIsAndTheNextStartNeverRunsIt)
{
  // The stop lands before the goal arrives, while it is checked, between the check and the hand-over to the
  // loop, or after the loop took it; in every case the goal ends at once and the arm never moves after the start.
  const FollowJointTrajectoryGoal goal = largeGoal(50000);
  // The delays are spread so that the stop meets the goal at different stages; no single one is
  // tied to a stage, as that depends on the machine. The checks below therefore accept each
  // possible outcome.
  for (const int delay_ms : { 0, 2, 5, 10, 15, 20, 30, 45, 80 })
  {
    SCOPED_TRACE("stop " + std::to_string(delay_ms) + " ms after the goal was sent");
    client->sendGoal(goal);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    arm.stop();
    const ros::WallTime stopped_at = ros::WallTime::now();
    // The loop goes on without updating a stopped controller, so the goal's end must not depend on
    // another update.
    ASSERT_TRUE(client->waitForResult(ros::Duration(5.0)));
    EXPECT_LE((ros::WallTime::now() - stopped_at).toSec(), 0.5);
    const SimpleClientGoalState state = client->getState();
    const std::string& why = client->getResult()->error_string;
    // A goal that the stop overtook is refused; one already accepted is ended with the reason of
    // the stop.
    if (state == SimpleClientGoalState::REJECTED)
    {
      EXPECT_EQ(why, "The controller is not running.");
    }
    else
    {
      EXPECT_TRUE(state == SimpleClientGoalState::PREEMPTED || state == SimpleClientGoalState::ABORTED)
          << state.toString();
      EXPECT_NE(why.find("The controller was stopped"), std::string::npos) << why;
    }

    const std::vector<double> at = arm.position();
    const std::size_t started = arm.start();
    // 250 cycles are 0.5 s. A goal that came back to life would turn the shoulder by 0.026 rad/s,
    // about 0.00005 rad a cycle, which the exact comparison below catches.
    ASSERT_TRUE(arm.waitForCycles(250));
    for (const SimulatedArm::Cycle& c : cyclesFrom(started))
    {
      ASSERT_EQ(c.position, at);
    }
  }
  // The last round started the controller again, so it is stopped once more to show that a goal
  // sent to a stopped controller is refused as well.
  arm.stop();
  execute(bentGoal(), 5.0);
  EXPECT_EQ(client->getState(), SimpleClientGoalState::REJECTED);
  EXPECT_EQ(client->getResult()->error_string, "The controller is not running.");
}

/// The resident size of this process in MB.
double residentMegabytes()
{
  std::ifstream statm("/proc/self/statm");
  // The first two fields of statm are the total and the resident size, both in pages. If the file
  // cannot be read, both stay 0 and so does the result.
  double pages = 0.0, resident = 0.0;
  statm >> pages >> resident;
  // For example, 25000 pages of 4096 bytes are 102.4 MB.
  return resident * sysconf(_SC_PAGESIZE) / 1e6;
}

TEST_F(ControllerTest, TrajectoriesBeyondTheLimitAreRefusedAndTheMemoryOfFinishedGoalsIsGivenBack)
{
  execute(largeGoal(100001), 10.0);
  EXPECT_EQ(client->getState(), SimpleClientGoalState::REJECTED);
  EXPECT_EQ(client->getResult()->error_code, FollowJointTrajectoryResult::INVALID_GOAL);
  EXPECT_EQ(client->getResult()->error_string,
            "The trajectory has 100001 points, more than the 100000 that this controller takes.");

  // Goals at the limit, each followed by the way back; the last small goals replace the large one in the
  // follower, and actionlib drops the goals it has answered after its status list timeout (1 s here).
  FollowJointTrajectoryGoal large = largeGoal(100000);
  for (auto& p : large.trajectory.points)
  {
    // Shortens the motion from 10 s to 1 s to save time; the waypoints are then 10 microseconds
    // apart, still strictly increasing.
    p.time_from_start *= 0.1;
  }
  // A single waypoint that returns the arm to zero in 0.5 s, so every large goal starts from the
  // same place.
  FollowJointTrajectoryGoal back = largeGoal(1);
  back.trajectory.points[0].positions = { 0.0, 0.0, 0.0 };
  back.trajectory.points[0].time_from_start = ros::Duration(0.5);
  const auto run = [&](int count) {
    for (int i = 0; i < count; ++i)
    {
      execute(large, 20.0);
      EXPECT_EQ(client->getState(), SimpleClientGoalState::SUCCEEDED) << client->getResult()->error_string;
      execute(back, 20.0);
    }
    execute(back, 20.0);
    // Twice the status list timeout, so the answered goals have been dropped before the memory is
    // read.
    ros::WallDuration(2.0).sleep();
    return residentMegabytes();
  };
  const double before = residentMegabytes();
  const double after_one = run(1);
  const double after_many = run(4);
  // The first round may grow the process by buffers that it keeps. If it grew by 30 MB, all five
  // rounds together may reach 60 MB, whereas keeping every goal would take about 150 MB. The floor
  // of 10 MB keeps small growth from making the bound too tight.
  EXPECT_LE(after_many - before, 2.0 * std::max(after_one - before, 10.0));
}

TEST_F(ControllerTest, GoalDoesNotSucceedWhenTheArmReachesItsEndWhileTheProgramIsStopped)
{
  client->sendGoal(bentGoal());
  waitForMotion(250);
  // Set before the arm is moved, so every cycle that sees it on the goal also sees the program
  // stopped.
  arm.status().setStopCause(kestrel_controllers::RobotStopCause::PROGRAM_STOPPED);
  arm.moveTo({ 0.6, 0.4, 0.1 });  // by hand, onto the goal
  ASSERT_TRUE(arm.waitForCycles(50));
  arm.status().setStopCause(kestrel_controllers::RobotStopCause::NONE);
  EXPECT_TRUE(client->waitForResult(ros::Duration(30.0)));
  EXPECT_EQ(client->getState(), SimpleClientGoalState::ABORTED);
  const std::string& result = client->getResult()->error_string;
  // The result must still name the stop, although the status has gone back to NONE.
  EXPECT_NE(result.find(kestrel_controllers::describe(kestrel_controllers::RobotStopCause::PROGRAM_STOPPED)),
            std::string::npos)
      << result;
}

TEST_F(ControllerTest, PositionsNotFiniteOrBeyondTheLimitsAreRefusedNamingTheJointAndTheValue)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case
  {
    const char* name;
    std::size_t joint;
    double position;
    const char* why;
  };
  // The two limits are told apart: 1.6 breaks only the shoulder's own limit, 2.8 is within the
  // wrist's limit of 3 but beyond the command range of 2.5, and the elbow has no limit but that
  // range.
  const Case cases[] = {
    { "NaN", 0, nan, "positions that are not finite: nan for joint 'shoulder'" },
    { "infinite", 2, -inf, "positions that are not finite: -inf for joint 'wrist'" },
    { "beyond the robot description", 0, 1.6, "joint 'shoulder' at 1.6, outside its limits [-1.5, 1.5]" },
    { "beyond the command range, continuous joint", 1, -2.6,
      "joint 'elbow' at -2.6, outside the range [-2.5, 2.5] rad that a command" },
    { "beyond the command range, within the robot description", 2, 2.8, "joint 'wrist' at 2.8, outside the range" },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    FollowJointTrajectoryGoal goal = bentGoal();
    // The middle waypoint is changed, so checking only the first or the last one would not be
    // enough.
    goal.trajectory.points[1].positions[c.joint] = c.position;
    execute(goal, 5.0);
    EXPECT_EQ(client->getState(), SimpleClientGoalState::REJECTED);
    EXPECT_EQ(client->getResult()->error_code, FollowJointTrajectoryResult::INVALID_GOAL);
    const std::string& why = client->getResult()->error_string;
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }

  // The same on the topic: the trajectory is ignored.
  ros::NodeHandle nh(ns);
  ros::Publisher pub = nh.advertise<trajectory_msgs::JointTrajectory>("command", 1);
  for (int i = 0; i < 100 && pub.getNumSubscribers() == 0; ++i)
  {
    ros::WallDuration(0.05).sleep();
  }
  for (const Case& c : cases)
  {
    trajectory_msgs::JointTrajectory trajectory = bentGoal().trajectory;
    trajectory.points[1].positions[c.joint] = c.position;
    pub.publish(trajectory);
  }
  ros::WallDuration(0.5).sleep();
  EXPECT_EQ(arm.position(), (std::vector<double>{ 0.0, 0.0, 0.0 }));

  // Right at the limits is fine.
  FollowJointTrajectoryGoal edge = bentGoal();
  edge.trajectory.points.resize(1);
  // Shoulder and elbow sit exactly on their limits, which therefore belong to the allowed range.
  // The elbow's 2.5 rad in 1.6 s is about 1.6 rad/s, within the arm's 2 rad/s.
  edge.trajectory.points[0].positions = { 1.5, -command_limit, 2.0 };
  edge.trajectory.points[0].time_from_start = ros::Duration(1.6);
  execute(edge);
  EXPECT_EQ(client->getState(), SimpleClientGoalState::SUCCEEDED);
  EXPECT_NEAR(arm.position()[0], 1.5, 0.01);
  EXPECT_NEAR(arm.position()[1], -command_limit, 0.01);
}

TEST_F(ControllerTest, MeasuredPositionThatReadsNaNIsNeverCommandedAndTheGoalGoesOnAfterIt)
{
  client->sendGoal(bentGoal());
  waitForMotion(150);
  // Only the reading is lost; the simulated shoulder still follows its command. The 150 cycles
  // without it run from about 0.3 s to 0.6 s, so it reads again before the goal ends.
  arm.losePosition(0);
  ASSERT_TRUE(arm.waitForCycles(150));
  arm.losePosition(0, false);
  EXPECT_TRUE(client->waitForResult(ros::Duration(30.0)));
  EXPECT_EQ(client->getState(), SimpleClientGoalState::SUCCEEDED);
  EXPECT_NEAR(arm.position()[0], 0.6, 0.01);

  // Lost across a restart of the controller: nothing is commanded until it reads again, then it holds there.
  arm.losePosition(1);
  // Passes the true position, so the restart does not displace the arm while the elbow's reading
  // is still NaN.
  const std::size_t restarted = arm.restartAt(arm.position());
  ASSERT_TRUE(arm.waitForCycles(100));
  arm.losePosition(1, false);
  ASSERT_TRUE(arm.waitForCycles(100));
  FollowJointTrajectoryGoal back = bentGoal();
  for (auto& point : back.trajectory.points)
  {
    // Mirrors the shoulder's path to 0.3, 0.2 and 0, which leads it back from 0.6, where the first
    // goal left it.
    point.positions[0] = 0.6 - point.positions[0];
  }
  execute(back);
  EXPECT_EQ(client->getState(), SimpleClientGoalState::SUCCEEDED);

  const std::vector<SimulatedArm::Cycle> all = arm.cycles();
  double highest = 0.0;
  for (std::size_t i = 1; i < all.size(); ++i)
  {
    for (double command : all[i].command)
    {
      ASSERT_TRUE(std::isfinite(command)) << "cycle " << i;
    }
    // The path asks for about 0.002 rad a cycle, so 0.01 leaves room for normal motion but catches
    // a jump to a stale or zero position.
    ASSERT_LT(std::abs(all[i].command[0] - all[i - 1].command[0]), 0.01) << "jump at cycle " << i;
    if (i < restarted)  // the shoulder only ever rises along the first goal
    {
      // Remembers the highest command so far, so a slow slide backwards over many cycles is caught
      // too, not only a single step.
      highest = std::max(highest, all[i].command[0]);
      ASSERT_GT(all[i].command[0], highest - 0.01) << "turned back at cycle " << i;
    }
  }
}

TEST(ControllerWithoutRobotStatus, TakesGoalsAndFinishesThemAsWhileTheProgramRuns)
{
  ros::NodeHandle nh("/without_status");
  nh.setParam("joints", joints);
  kestrel_controllers::ScaledJointTrajectoryController controller;  // outlives the arm's loop
  // With false, the handles carry a null status, so the controller must cope without one. This
  // test also sets no tolerances and no robot description.
  SimulatedArm arm(joints, false);
  controller_interface::ControllerBase::ClaimedResources claims;
  ASSERT_TRUE(static_cast<controller_interface::ControllerBase&>(controller).initRequest(&arm, nh, nh, claims));
  arm.run(controller);
  actionlib::SimpleActionClient<control_msgs::FollowJointTrajectoryAction> client("/without_status/follow_joint_trajectory");
  ASSERT_TRUE(client.waitForServer(ros::Duration(10.0)));
  client.sendGoal(bentGoal());
  EXPECT_TRUE(client.waitForResult(ros::Duration(10.0)));
  EXPECT_EQ(client.getState(), SimpleClientGoalState::SUCCEEDED);
}

TEST(ControllerSetUp, RefusesConfigurationsThatDoNotFit)
{
  struct Case
  {
    const char* name;
    // Writes the parameters of one case into its own namespace; apart from the case without
    // joints, each breaks a single thing.
    std::function<void(ros::NodeHandle&)> configure;
  };
  const Case cases[] = {
    { "no joints", [](ros::NodeHandle&) {} },
    { "a joint twice", [](ros::NodeHandle& nh) { nh.setParam("joints", std::vector<std::string>{ "elbow", "elbow" }); } },
    { "a joint the robot lacks",
      [](ros::NodeHandle& nh) { nh.setParam("joints", std::vector<std::string>{ "elbow", "knee" }); } },
    { "a negative tolerance",
      [](ros::NodeHandle& nh) {
        nh.setParam("joints", joints);
        nh.setParam("constraints/wrist/goal", -0.1);
      } },
    { "a robot description that is no URDF",
      [](ros::NodeHandle& nh) {
        nh.setParam("joints", joints);
        nh.setParam("robot_description", "<robot name=\"arm\"><link");
      } },
  };
  int instance = 0;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // A namespace for each case keeps the parameters of one from reaching the next.
    ros::NodeHandle nh("/refused_" + std::to_string(instance++));
    c.configure(nh);
    // The arm is never run: the refusal has to come from initRequest() itself, before any cycle.
    SimulatedArm arm(joints);
    kestrel_controllers::ScaledJointTrajectoryController controller;
    ros::NodeHandle root = nh;  // where its robot description is
    controller_interface::ControllerBase::ClaimedResources claims;
    EXPECT_FALSE(static_cast<controller_interface::ControllerBase&>(controller).initRequest(&arm, root, nh, claims));
  }
}
}  // namespace
