/*
 * Drives a TrajectoryFollower cycle by cycle against a simulated two-joint arm and checks how
 * goals move, end and replace one another. A test submits a command, keeps its shared GoalStatus
 * and advances the clock; the fixture's cycle passes the arm's state to update, then lets the arm
 * chase the new command. Time is a plain member stepped by dt, so nothing waits on a real clock.
 * The follower must hold a finite position before it can command anything, which SetUp sees to.
 * The replaced global operator new and delete count heap calls for the whole program, and the last
 * test compares that count around the loop's calls.
 */
#include <kestrel_controllers/trajectory_follower.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <new>

using kestrel_controllers::GoalOutcome;
using kestrel_controllers::GoalStatus;
using kestrel_controllers::RobotStopCause;
using kestrel_controllers::TrajectoryCommand;
using kestrel_controllers::TrajectoryFollower;
using kestrel_controllers::TrajectoryPoint;

// Counts every allocation and release of this test program, to show that the loop's calls do neither.
namespace
{
// Constant-initialized, so allocations made by other static objects before main already find it
// usable; atomic, so calls from other threads are not lost.
std::atomic<long> heap_calls{ 0 };
}  // namespace

void* operator new(std::size_t size)
{
  // Counted before the attempt, so a failed allocation counts as well.
  ++heap_calls;
  // malloc(0) may return null, but operator new must return a valid pointer even for size 0, hence
  // at least 1 byte.
  if (void* p = std::malloc(size == 0 ? 1 : size))
  {
    return p;
  }
  // This form of operator new may not return null; callers such as std::vector rely on the
  // exception.
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
  ++heap_calls;
  std::free(p);
}
// Compilers may call this sized form instead of the one above. Both are replaced, so that a
// release counts once whichever is chosen and the memory goes back to the malloc it came from.
void operator delete(void* p, std::size_t) noexcept
{
  ++heap_calls;
  std::free(p);
}

namespace
{
// Seconds per cycle, that is 500 Hz. The bounds on steps below are speeds multiplied by this.
const double dt = 0.002;

/// A two-joint arm that goes to each command at up to its top speed times the speed scaling, unless blocked.
class FollowerTest : public ::testing::Test
{
protected:
  // Seconds the follower may take to ramp down after a cancel or an empty command.
  static constexpr double stop_duration = 0.2;
  // In rad/s: at full scaling the arm can move 2.0 * 0.002 = 0.004 rad a cycle. A goal of 1 rad in
  // 1 s peaks at 1.5 rad/s, or 0.003 rad a cycle, so an unblocked arm keeps up.
  static constexpr double top_speed = 2.0;

  // Gives the follower a command to start from; the first trajectory sets out from this held
  // position.
  void SetUp() override
  {
    follower.hold(arm.position);
  }

  /// A goal from rest to rest at `target` in `duration` s of trajectory time, checked with `path` and `goal`
  /// position tolerances on both joints.
  std::shared_ptr<GoalStatus> submit(std::vector<double> target, double duration, ros::Time start = ros::Time(),
                                     double path = 0.05, double goal = 0.01, double goal_time = 0.5)
  {
    auto command = check(std::move(target), duration, start, path, goal, goal_time);
    // Taken before the move below, after which the command belongs to the follower and may no
    // longer be read here.
    auto status = command->status;
    follower.submit(std::move(command));
    return status;
  }

  /// The command of such a goal, checked in the follower's present run.
  std::unique_ptr<TrajectoryCommand> check(std::vector<double> target, double duration, ros::Time start = ros::Time(),
                                           double path = 0.05, double goal = 0.01, double goal_time = 0.5)
  {
    TrajectoryPoint end;
    end.time = duration;
    end.position = std::move(target);
    end.velocity = { 0.0, 0.0 };
    auto command = std::make_unique<TrajectoryCommand>();
    // The default zero stamp lies before the test's clock, and such a goal starts from its
    // beginning at the next cycle.
    command->start = start;
    command->trajectory = kestrel_controllers::Trajectory({ end });
    // Each pair is position, then velocity. A zero tolerance leaves that quantity unchecked, so
    // path velocity is not checked here, while the goal also asks for a joint speed within 0.05.
    command->tolerances.path = { { path, 0.0 }, { path, 0.0 } };
    command->tolerances.goal = { { goal, 0.05 }, { goal, 0.05 } };
    command->tolerances.goal_time = goal_time;
    command->status = std::make_shared<GoalStatus>();
    // Ties the command to the run in which it was checked: if the follower is stopped or started
    // before submit, the command is refused.
    command->run = follower.run();
    return command;
  }

  // The order matters: update sees the arm as the previous cycle left it, and only then does the
  // arm move towards the new command. The measurement thus trails the command by one cycle, as on
  // a real robot.
  void cycle()
  {
    now += ros::Duration(dt);
    follower.update(now, dt, scaling, arm);
    for (std::size_t j = 0; j < 2; ++j)
    {
      // The reach shrinks with the scaling: 0.004 rad at 1.0, 0.002 rad at 0.5 and none at 0. A
      // negative scaling would put the lower bound of std::clamp above the upper one, which it
      // does not permit, so scaling must be at least 0 here.
      const double step = blocked[j] ? 0.0 :
                                       std::clamp(follower.command()[j] - arm.position[j],
                                                  -top_speed * scaling * dt, top_speed * scaling * dt);
      arm.position[j] += step;
      arm.velocity[j] = step / dt;
    }
    // Only joint 0 is recorded, after update, so entry k is the command of the cycle k + 1 since
    // the last clear.
    commands.push_back(follower.command()[0]);
  }

  void runFor(double seconds)
  {
    // Rounded, because a quotient such as 0.3 / 0.002 may come out just below 150 and truncation
    // would lose a cycle.
    for (int i = 0; i < std::lround(seconds / dt); ++i)
    {
      cycle();
    }
  }

  /// Cycles until `status` has an outcome; returns the seconds that took (or a large number).
  double runUntilDone(const GoalStatus& status, double at_most = 10.0)
  {
    const ros::Time begin = now;
    // The time limit keeps a goal that never ends from hanging the test; the caller then still
    // finds it RUNNING.
    while (status.outcome() == GoalOutcome::RUNNING && (now - begin).toSec() < at_most)
    {
      cycle();
    }
    return (now - begin).toSec();
  }

  /// The largest change of joint 0's command from one cycle to the next since entry `from`.
  double largestStep(std::size_t from = 1) const
  {
    double largest = 0.0;
    // Starts at 1 at the least, since each entry is compared with the one before it. With fewer
    // than two entries the result is 0.
    for (std::size_t i = std::max<std::size_t>(from, 1); i < commands.size(); ++i)
    {
      largest = std::max(largest, std::abs(commands[i] - commands[i - 1]));
    }
    return largest;
  }

  TrajectoryFollower follower{ 2, stop_duration };
  TrajectoryPoint arm{ 2 };
  bool blocked[2] = { false, false };
  // Handed to the follower and also limiting the arm's speed, so that a slowed robot and its
  // trajectory slow down together.
  double scaling = 1.0;
  ros::Time now{ 100.0 };
  std::vector<double> commands;
};

TEST_F(FollowerTest, HalfSpeedTakesTwiceAsLongOnTheSamePath)
{
  auto full = submit({ 1.0, -0.5 }, 1.0);
  const double full_time = runUntilDone(*full);
  const std::vector<double> full_path = commands;

  // Back to the same start for the second run. Clearing commands makes both recordings begin with
  // the first cycle of their goal, which the comparison by index needs.
  follower.hold({ 0.0, 0.0 });
  arm = TrajectoryPoint(2);
  commands.clear();
  scaling = 0.5;
  auto half = submit({ 1.0, -0.5 }, 1.0);
  const double half_time = runUntilDone(*half);

  EXPECT_EQ(full->outcome(), GoalOutcome::SUCCEEDED);
  EXPECT_EQ(half->outcome(), GoalOutcome::SUCCEEDED);
  EXPECT_NEAR(full_time, 1.0, 0.02);
  EXPECT_NEAR(half_time, 2.0 * full_time, 0.02);
  for (std::size_t k = 0; 2 * k + 1 < commands.size() && k < full_path.size(); ++k)
  {
    // Entry 2k + 1 comes after 2k + 2 cycles at half speed, entry k after k + 1 cycles at full
    // speed; both are (k + 1) * dt of trajectory time. For k = 0, two half steps of 0.001 s equal
    // one of 0.002 s.
    ASSERT_NEAR(commands[2 * k + 1], full_path[k], 1e-9) << "cycle " << k;
  }
}

TEST_F(FollowerTest, PauseHoldsTheTrajectoryWithoutAbortingAndResumesWhereItWas)
{
  auto status = submit({ 1.0, 1.0 }, 1.0);
  runFor(0.4);
  const double paused_at = follower.command()[0];
  scaling = 0.0;
  runFor(3.0);  // far longer than the goal time
  EXPECT_EQ(status->outcome(), GoalOutcome::RUNNING);
  // Compared exactly: at scaling 0 trajectory time does not advance, so the same sample must come
  // out, without drift.
  EXPECT_EQ(follower.command()[0], paused_at);
  EXPECT_EQ(follower.desired().velocity[0], 0.0);

  scaling = 1.0;
  // 0.4 s of the 1 s trajectory had run before the pause, so 0.6 s remain.
  EXPECT_NEAR(runUntilDone(*status), 0.6, 0.02);
  EXPECT_EQ(status->outcome(), GoalOutcome::SUCCEEDED);
  // The motion peaks halfway at 1.5 times its mean speed of 1 rad/s, giving 0.003 rad a cycle plus
  // 1 % margin. Catching up on the paused time would need a far larger step.
  EXPECT_LT(largestStep(), 1.5 * 1.0 * dt * 1.01);
  EXPECT_NEAR(arm.position[1], 1.0, 0.01);
}

TEST_F(FollowerTest, BlockedJointAbortsWithItsNameAndTheArmStopsWhereItIs)
{
  auto status = submit({ 1.0, 1.0 }, 1.0);
  runFor(0.3);
  blocked[1] = true;
  runUntilDone(*status);
  ASSERT_EQ(status->outcome(), GoalOutcome::PATH_TOLERANCE_VIOLATED);
  EXPECT_EQ(status->violation().joint, 1u);
  EXPECT_FALSE(status->violation().velocity);
  // Joint 1 stands still while its desired position runs on, so the abort comes once the gap
  // exceeds the path tolerance of 0.05.
  EXPECT_GT(status->violation().error, 0.05);

  const std::vector<double> stopped_at = arm.position;
  runFor(0.5);
  // The abort makes the measured position the command, so the arm has nothing left to chase, and
  // joint 1 is not pulled on towards the old goal.
  EXPECT_EQ(follower.command(), stopped_at);
}

TEST_F(FollowerTest, GoalMissedForLongerThanTheGoalTimeAborts)
{
  struct Case
  {
    double goal_time;
    GoalOutcome outcome;
  };
  // A goal time of 0 sets no limit: the goal that is missed just the same stays RUNNING until
  // runUntilDone gives up after 2 s.
  for (const Case& c : { Case{ 0.3, GoalOutcome::GOAL_TOLERANCE_VIOLATED }, Case{ 0.0, GoalOutcome::RUNNING } })
  {
    SCOPED_TRACE(c.goal_time);
    follower.hold(arm.position);
    blocked[0] = false;
    // The path tolerance is 0 so that the blocked joint cannot end the goal by a path violation
    // first.
    auto status = submit({ arm.position[0] + 1.0, 0.0 }, 1.0, ros::Time(), 0.0, 0.01, c.goal_time);
    runFor(0.9);
    blocked[0] = true;  // 0.03 rad short of the goal
    const double took = runUntilDone(*status, 2.0);
    EXPECT_EQ(status->outcome(), c.outcome);
    if (c.outcome == GoalOutcome::GOAL_TOLERANCE_VIOLATED)
    {
      // Blocked at 0.9 s, the trajectory has 0.1 s left and only then does the goal time count:
      // 0.1 + 0.3 = 0.4 s, give or take two cycles.
      EXPECT_NEAR(took, 0.1 + c.goal_time, 2 * dt);
      EXPECT_EQ(status->violation().joint, 0u);
    }
  }
}

TEST_F(FollowerTest, NewGoalReplacesTheRunningOneWithoutAJump)
{
  auto first = submit({ 1.0, 1.0 }, 1.0);
  runFor(0.5);
  auto second = submit({ -1.0, 0.5 }, 1.5);
  cycle();
  EXPECT_EQ(first->outcome(), GoalOutcome::REPLACED);
  EXPECT_EQ(runUntilDone(*second) < 1.6, true);
  EXPECT_EQ(second->outcome(), GoalOutcome::SUCCEEDED);
  EXPECT_NEAR(arm.position[0], -1.0, 0.01);
  // The second goal takes over at about 0.5 rad while the joint moves at its peak of 1.5 rad/s,
  // and has to turn it round without a break. The bound is 0.006 rad a cycle.
  EXPECT_LT(largestStep(), 2.0 * 1.5 * dt);  // a jump would be many times larger
}

TEST_F(FollowerTest, GoalStampedAheadReplacesTheRunningOneAtOnceWhoseMotionGoesOnUntilTheStamp)
{
  auto first = submit({ 1.0, 1.0 }, 1.0);
  runFor(0.2);
  auto second = submit({ 0.0, 0.0 }, 0.5, now + ros::Duration(0.3));
  cycle();
  EXPECT_EQ(first->outcome(), GoalOutcome::REPLACED);
  const double replaced_at = follower.command()[0];
  runFor(0.28);
  // Joint 0 goes from about 0.11 rad at 0.2 s to about 0.47 rad at 0.48 s of the first trajectory,
  // well over the 0.2 asked for.
  EXPECT_GT(follower.command()[0], replaced_at + 0.2);  // the first goal's motion goes on until the stamp
  EXPECT_EQ(second->outcome(), GoalOutcome::RUNNING);
  runUntilDone(*second);
  EXPECT_EQ(second->outcome(), GoalOutcome::SUCCEEDED);

  auto displaced = submit({ 1.0, 1.0 }, 0.5, now + ros::Duration(0.1));
  // No cycle runs between the two submits, so the second finds the first still waiting and submit
  // itself marks that one REPLACED.
  auto withdrawn = submit({ 1.0, 1.0 }, 0.5, now + ros::Duration(0.1));
  EXPECT_EQ(displaced->outcome(), GoalOutcome::REPLACED);
  // True because the loop has not yet taken the goal; withdrawing leaves the outcome for the
  // caller to set.
  EXPECT_TRUE(follower.withdraw(*withdrawn));
  runFor(0.3);
  EXPECT_EQ(withdrawn->outcome(), GoalOutcome::RUNNING);  // never seen by the loop: the server reports it
  EXPECT_NEAR(follower.command()[0], 0.0, 1e-9);
}

TEST_F(FollowerTest, CancelAndEmptyCommandRampToAStopWithinTheStopDuration)
{
  for (bool cancel : { true, false })
  {
    SCOPED_TRACE(cancel ? "cancel" : "empty command");
    follower.hold(arm.position);
    auto status = submit({ arm.position[0] + 1.0, 1.0 }, 1.0);
    runFor(0.5);
    const std::size_t before = commands.size();
    if (cancel)
    {
      status->requestCancel();
    }
    else
    {
      follower.submit(std::make_unique<TrajectoryCommand>());
    }
    runFor(stop_duration);
    EXPECT_EQ(status->outcome(), cancel ? GoalOutcome::CANCELED : GoalOutcome::REPLACED);
    const double stopped_at = follower.command()[0];
    runFor(0.3);
    EXPECT_EQ(follower.command()[0], stopped_at);
    // Starting at before - 1 includes the last step ahead of the stop, so the ramp is held to the
    // peak speed of the trajectory itself.
    EXPECT_LT(largestStep(before - 1), 1.5 * dt * 1.01);
    // Halfway the joint moves at 1.5 rad/s. Slowing evenly to rest in 0.2 s covers 0.5 * 1.5 * 0.2
    // = 0.15 rad; at least 90 % of that, 0.135 rad, is required.
    EXPECT_GT(stopped_at - commands[before - 1], 0.5 * 1.5 * stop_duration * 0.9);  // ramped, not cut off
  }
}

TEST_F(FollowerTest, EmptyGoalStopsTheRunningOneAndSucceedsOnceTheArmStands)
{
  auto running = submit({ 1.0, 1.0 }, 1.0);
  runFor(0.5);
  // Without a trajectory but with a status this is a goal to stop, which can succeed; the empty
  // command of the cancel test has no status to report to.
  auto command = std::make_unique<TrajectoryCommand>();
  command->tolerances.path = { { 0.05, 0.0 }, { 0.05, 0.0 } };
  command->tolerances.goal = { { 0.01, 0.05 }, { 0.01, 0.05 } };
  command->status = std::make_shared<GoalStatus>();
  auto stop = command->status;
  follower.submit(std::move(command));
  const std::size_t before = commands.size();
  const double took = runUntilDone(*stop);
  EXPECT_EQ(running->outcome(), GoalOutcome::REPLACED);
  EXPECT_EQ(stop->outcome(), GoalOutcome::SUCCEEDED);
  EXPECT_GE(took, stop_duration);
  EXPECT_LT(took, stop_duration + 0.1);
  EXPECT_LT(largestStep(before - 1), 1.5 * dt * 1.01);
  // Stopping from 0.5 rad adds about 0.15 rad, so the arm rests near 0.65 rad, clearly short of
  // the replaced goal at 1.0.
  EXPECT_LT(arm.position[0], 0.75);
}

TEST_F(FollowerTest, WithoutStopDurationCancelAndEmptyCommandHoldTheMeasuredPosition)
{
  // A follower of its own, because the fixture's is built with a stop duration of 0.2 s.
  TrajectoryFollower at_once(2, 0.0);
  for (bool cancel : { true, false })
  {
    SCOPED_TRACE(cancel ? "cancel" : "empty command");
    arm = TrajectoryPoint(2);
    at_once.hold(arm.position);
    auto command = std::make_unique<TrajectoryCommand>();
    TrajectoryPoint end(2);
    end.time = 1.0;
    end.position = { 1.0, 1.0 };
    command->trajectory = kestrel_controllers::Trajectory({ end });
    command->status = std::make_shared<GoalStatus>();
    auto status = command->status;
    at_once.submit(std::move(command));
    for (int i = 0; i < 250; ++i)
    {
      now += ros::Duration(dt);
      at_once.update(now, dt, 1.0, arm);
      // Keeps command and measurement apart: after 0.5 s the command is near 0.5 rad and the arm
      // near 0.25 rad, so holding the last command instead of the measured position would fail
      // below. No tolerances are set, so the lag does not abort the goal.
      arm.position = { at_once.command()[0] * 0.5, at_once.command()[1] * 0.5 };  // lags far behind
    }
    const std::vector<double> stands_at = arm.position;
    if (cancel)
    {
      status->requestCancel();
    }
    else
    {
      at_once.submit(std::make_unique<TrajectoryCommand>());
    }
    for (int i = 0; i < 10; ++i)
    {
      now += ros::Duration(dt);
      at_once.update(now, dt, 1.0, arm);
      ASSERT_EQ(at_once.command(), stands_at);
    }
    EXPECT_EQ(status->outcome(), cancel ? GoalOutcome::CANCELED : GoalOutcome::REPLACED);
  }
}

TEST_F(FollowerTest, PredictSamplesTheTrajectoryAheadAtTheSpeedOfTheLastCycle)
{
  submit({ 1.0, -1.0 }, 1.0);
  runFor(0.2);
  TrajectoryPoint ahead(2);
  TrajectoryPoint later(2);
  follower.predict(0.3, ahead);
  runFor(0.3);
  follower.predict(0.0, later);
  // The prediction made at 0.2 s for 0.3 s ahead must match what is commanded once those 0.3 s
  // have run.
  EXPECT_NEAR(ahead.position[0], follower.command()[0], 1e-9);
  EXPECT_NEAR(ahead.velocity[1], follower.desired().velocity[1], 1e-9);
  EXPECT_NEAR(later.position[1], follower.command()[1], 1e-9);

  scaling = 0.5;
  // predict uses the scaling of the last cycle, so cycles at half speed must run before it is
  // asked again.
  runFor(0.1);
  follower.predict(0.2, ahead);  // at half speed, 0.1 s of trajectory time
  runFor(0.2);
  EXPECT_NEAR(ahead.position[0], follower.command()[0], 1e-9);
  EXPECT_NEAR(ahead.acceleration[0], follower.desired().acceleration[0], 1e-9);
}

TEST_F(FollowerTest, StopEndsRunningAndWaitingGoalsAndHoldAfterRestartKeepsTheMeasuredPosition)
{
  auto running = submit({ 1.0, 1.0 }, 1.0);
  runFor(0.3);
  auto waiting = submit({ 2.0, 2.0 }, 1.0, now + ros::Duration(5.0));
  follower.stop();
  EXPECT_EQ(running->outcome(), GoalOutcome::CONTROLLER_STOPPED);
  EXPECT_EQ(waiting->outcome(), GoalOutcome::CONTROLLER_STOPPED);

  arm.position = { -0.3, 0.7 };  // moved by hand while stopped
  follower.hold(arm.position);
  // Moves the clock past the waiting goal's stamp, 5 s ahead, so a goal that survived the stop
  // would now start and move the command.
  now += ros::Duration(6.0);
  runFor(0.5);
  EXPECT_EQ(follower.command(), (std::vector<double>{ -0.3, 0.7 }));
}

TEST_F(FollowerTest, CommandCheckedBeforeAStopNeverTakesEffectNorDisplacesALaterOne)
{
  struct Case
  {
    const char* name;
    std::function<void()> between_check_and_submit;
  };
  const Case cases[] = {
    { "stopped", [this] { follower.stop(); } },
    { "stopped and started", [this] { follower.stop(), follower.start(); } },
    { "stopped and started twice", [this] { follower.stop(), follower.start(), follower.stop(), follower.start(); } },
    { "started again while running", [this] { follower.start(); } },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const std::vector<double> at = arm.position;
    std::unique_ptr<TrajectoryCommand> old = check({ at[0] + 1.0, at[1] + 1.0 }, 0.5);
    const std::shared_ptr<GoalStatus> old_goal = old->status;
    c.between_check_and_submit();
    // Only after a stop without a new start is there no run at all; the other cases leave a run,
    // but a different one from that of the old command.
    EXPECT_EQ(follower.run() == kestrel_controllers::ControllerRun::none, std::string(c.name) == "stopped");
    follower.start();
    follower.hold(arm.position);
    // Stamped 0.2 s ahead so that it is still waiting when the old command arrives, the moment at
    // which it could be displaced.
    const auto later = submit({ at[0] - 0.2, at[1] - 0.2 }, 0.5, now + ros::Duration(0.2));
    follower.submit(std::move(old));
    // Refused within submit, before another cycle, so whoever waits on the old goal learns of its
    // end.
    EXPECT_EQ(old_goal->outcome(), GoalOutcome::CONTROLLER_STOPPED);
    runUntilDone(*later);
    EXPECT_EQ(later->outcome(), GoalOutcome::SUCCEEDED);
    EXPECT_NEAR(arm.position[0], at[0] - 0.2, 0.02);
  }
}

TEST_F(FollowerTest, ScalingThatIsNegativeOrNotANumberStandsStill)
{
  auto status = submit({ 1.0, 1.0 }, 1.0);
  runFor(0.2);
  const double at = follower.command()[0];
  for (double s : { -0.5, std::numeric_limits<double>::quiet_NaN() })
  {
    scaling = s;
    // update is called directly because the arm model in cycle cannot take a negative or NaN
    // scaling.
    follower.update(now, dt, scaling, arm);
    EXPECT_EQ(follower.command()[0], at);
  }
}

TEST_F(FollowerTest, HaltEndsRunningAndWaitingGoalsWithTheCauseAndHoldsWhereTheArmIs)
{
  const RobotStopCause cause = RobotStopCause::CONTROL_HANDED_BACK;
  auto running = submit({ 1.0, 1.0 }, 1.0);
  runFor(0.3);
  auto waiting = submit({ 2.0, 2.0 }, 1.0, now + ros::Duration(5.0));
  follower.halt(cause, arm);
  EXPECT_EQ(running->outcome(), GoalOutcome::ROBOT_STOPPED);
  EXPECT_EQ(running->stopCause(), cause);
  EXPECT_EQ(waiting->outcome(), GoalOutcome::ROBOT_STOPPED);
  EXPECT_EQ(waiting->stopCause(), cause);
  // The halt takes the measured position as command at once, without waiting for an update.
  EXPECT_EQ(follower.command(), arm.position);

  // Moved by hand meanwhile; a joint whose measurement is lost keeps its command.
  const double kept = follower.command()[1];
  arm.position = { -0.3, std::numeric_limits<double>::quiet_NaN() };
  follower.halt(cause, arm);
  EXPECT_EQ(follower.command(), (std::vector<double>{ -0.3, kept }));

  // Running again, nothing is left to follow: it holds there.
  arm.position[1] = kept;
  now += ros::Duration(6.0);
  runFor(0.2);
  EXPECT_EQ(follower.command(), (std::vector<double>{ -0.3, kept }));
  EXPECT_EQ(waiting->outcome(), GoalOutcome::ROBOT_STOPPED);
}

TEST_F(FollowerTest, MeasurementThatIsNotFiniteFreezesTheGoalAndIsNeverCommanded)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case
  {
    const char* name;
    // A plain function pointer, which only lambdas without captures convert to; nan and inf are
    // therefore passed as arguments.
    void (*spoil)(TrajectoryPoint&, double, double);
  };
  const Case cases[] = {
    { "position NaN", [](TrajectoryPoint& a, double nan, double) { a.position[1] = nan; } },
    { "position infinite", [](TrajectoryPoint& a, double, double inf) { a.position[0] = -inf; } },
    { "velocity NaN", [](TrajectoryPoint& a, double nan, double) { a.velocity[0] = nan; } },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    follower.hold(arm.position);
    const double from = arm.position[0];
    auto status = submit({ from + 1.0, 1.0 }, 1.0);
    runFor(0.4);
    const std::vector<double> frozen = follower.command();
    const std::size_t before = commands.size();
    // A spoiled copy, so that arm keeps its last good state and the goal can go on from it
    // afterwards.
    TrajectoryPoint lost = arm;
    c.spoil(lost, nan, inf);
    for (int i = 0; i < 500; ++i)  // 1 s, longer than the goal time
    {
      now += ros::Duration(dt);
      follower.update(now, dt, scaling, lost);
      ASSERT_EQ(follower.command(), frozen);
      // The reported error must stay finite too, although it is derived from a measurement that is
      // not.
      ASSERT_TRUE(std::isfinite(follower.error().position[0]) && std::isfinite(follower.error().position[1]));
    }
    EXPECT_EQ(status->outcome(), GoalOutcome::RUNNING);

    EXPECT_NEAR(runUntilDone(*status), 0.6, 0.02);  // the rest of the trajectory, from where it stopped
    EXPECT_EQ(status->outcome(), GoalOutcome::SUCCEEDED);
    EXPECT_LT(largestStep(before), 1.5 * dt * 1.01);
    for (std::size_t i = before; i < commands.size(); ++i)
    {
      // Joint 0 only moves upwards in this goal, so a falling command would mean it went back to
      // the arm's lagging position on resuming. The 1e-12 allows for rounding.
      ASSERT_GE(commands[i], commands[i - 1] - 1e-12) << "turned back at cycle " << i;
    }
    EXPECT_NEAR(arm.position[0], from + 1.0, 0.01);
  }
}

TEST_F(FollowerTest, HoldOfAPositionThatIsNotFiniteCommandsNothingUntilAMeasurementComes)
{
  TrajectoryFollower fresh(2, stop_duration);
  TrajectoryPoint lost(2);
  // Joint 0 is finite; one lost joint is enough for the follower to command nothing for either.
  lost.position = { 0.4, std::numeric_limits<double>::quiet_NaN() };
  fresh.hold(lost.position);
  EXPECT_FALSE(fresh.hasCommand());
  auto command = std::make_unique<TrajectoryCommand>();
  TrajectoryPoint end(2);
  end.time = 1.0;
  end.position = { 1.4, 1.0 };
  command->trajectory = kestrel_controllers::Trajectory({ end });
  fresh.submit(std::move(command));
  fresh.update(now, dt, 1.0, lost);
  EXPECT_FALSE(fresh.hasCommand());
  fresh.halt(RobotStopCause::PROGRAM_STOPPED, lost);
  EXPECT_FALSE(fresh.hasCommand());

  TrajectoryPoint measured(2);
  measured.position = { 0.4, 0.3 };
  fresh.update(now, dt, 1.0, measured);  // holds it, then starts the trajectory from there
  ASSERT_TRUE(fresh.hasCommand());
  // One cycle into a 1 s trajectory moves a joint by far less than 0.01 rad, so the command still
  // lies at the measured start.
  EXPECT_NEAR(fresh.command()[0], 0.4, 0.01);
  EXPECT_NEAR(fresh.command()[1], 0.3, 0.01);
}

TEST_F(FollowerTest, LoopCallsNeitherAllocateNorFree)
{
  auto first = submit({ 1.0, 1.0 }, 1.0, ros::Time(), 0.0);  // the arm stands still: no path check
  TrajectoryPoint lost{ 2 };
  TrajectoryPoint predicted{ 2 };
  // Used instead of cycle, which appends to commands and so may allocate itself. The arm does not
  // follow here, which is why the first two goals turn the path check off.
  const auto loop = [this](double seconds) {
    for (int i = 0; i < std::lround(seconds / dt); ++i)
    {
      now += ros::Duration(dt);
      follower.update(now, dt, scaling, arm);
    }
  };
  loop(0.1);          // takes the first goal
  auto later = submit({ 0.2, 0.2 }, 0.5, now + ros::Duration(0.3), 0.0);
  // Built before the count is read, since creating the command and its status allocates.
  auto stop = std::make_unique<TrajectoryCommand>();
  stop->tolerances.path = { { 0.0, 0.0 }, { 0.0, 0.0 } };
  stop->tolerances.goal = stop->tolerances.path;
  stop->status = std::make_shared<GoalStatus>();
  const long before = heap_calls;
  loop(0.1);          // replaces the first at once, whose motion goes on
  follower.predict(0.5, predicted);
  // The stamp lies 0.3 s ahead and 0.1 s has passed, so the goal is taken after 0.2 s of this and
  // runs for 0.1 s before the cancel.
  loop(0.3);          // takes the stamped one
  later->requestCancel();
  loop(0.3);          // ramps
  const long after_cancel = heap_calls;
  follower.submit(std::move(stop));
  // Read again after submit, which is called from outside the loop and is not held to the rule.
  const long after_stop = heap_calls;
  loop(0.3);          // stops here
  EXPECT_EQ(heap_calls, after_stop);
  auto third = submit({ 0.5, 0.5 }, 0.5);
  const long after_submit = heap_calls;
  blocked[0] = true;
  // Far from where the third trajectory starts, so its path tolerance of 0.05 is exceeded at once.
  arm.position = { 3.0, 3.0 };
  loop(0.1);          // replaces, then aborts and holds the measured position
  follower.halt(RobotStopCause::COMMAND_CONNECTION_LOST, arm);
  lost.position = arm.position;
  lost.position[0] = std::numeric_limits<double>::quiet_NaN();
  follower.update(now, dt, scaling, lost);
  follower.halt(RobotStopCause::COMMAND_CONNECTION_LOST, lost);
  follower.stop();
  follower.hold(arm.position);
  loop(0.1);
  EXPECT_EQ(after_cancel, before);
  // One comparison covers abort, halt, an update and a halt with a lost measurement, stop and
  // hold: not one of them may touch the heap.
  EXPECT_EQ(heap_calls, after_submit);
  EXPECT_EQ(first->outcome(), GoalOutcome::REPLACED);
  EXPECT_EQ(later->outcome(), GoalOutcome::CANCELED);
  EXPECT_EQ(third->outcome(), GoalOutcome::PATH_TOLERANCE_VIOLATED);
}
}  // namespace
