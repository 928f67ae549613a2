// Prints, cycle by cycle, what the trajectory follower commands to one joint of a simulated arm when a second goal
// replaces a running one: once with a second goal that starts at once, once with one that starts later, and each
// time the first goal alone for comparison. plot_trajectory_replacement.py draws the figure of the README from it.
//
// Output: "# goal <name> <submitted at, s> <target, rad>" and "# outcome <scenario> <name> <outcome>" lines, then
// the columns scenario, time (s), commanded position (rad), commanded position of the first goal alone (rad).
#include <kestrel_controllers/trajectory_follower.h>

#include <ros/time.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using kestrel_controllers::GoalOutcome;
using kestrel_controllers::GoalStatus;
using kestrel_controllers::Trajectory;
using kestrel_controllers::TrajectoryCommand;
using kestrel_controllers::TrajectoryFollower;
using kestrel_controllers::TrajectoryPoint;

namespace
{
constexpr double kPeriod = 0.002;
constexpr double kDuration = 5.0;
/// The arm follows its command at up to this speed (rad/s), as the simulated robot does.
constexpr double kTopSpeed = 2.0;
/// Loop time of the first cycle; zero would mean "at once" as a start time.
constexpr double kT0 = 100.0;
/// The first goal: submitted at kFirstAt to reach kFirstTarget kFirstDuration s later.
constexpr double kFirstAt = 0.5;
constexpr double kFirstTarget = 1.2;
constexpr double kFirstDuration = 3.0;
/// The second goal: submitted at kSecondAt to reach kSecondTarget kSecondDuration s after it starts.
constexpr double kSecondAt = 1.5;
constexpr double kSecondTarget = -0.4;
constexpr double kSecondDuration = 2.0;

/// A goal from rest to rest at `target`, reached `duration` s after `start` (zero: at the next cycle).
std::unique_ptr<TrajectoryCommand> goal(double target, double duration, ros::Time start)
{
  TrajectoryPoint end;
  end.time = duration;
  end.position = { target };
  end.velocity = { 0.0 };
  auto command = std::make_unique<TrajectoryCommand>();
  command->start = start;
  command->trajectory = Trajectory({ end });
  command->tolerances.path = { { 0.2, 0.0 } };
  command->tolerances.goal = { { 0.01, 0.0 } };
  command->tolerances.goal_time = 0.5;
  command->status = std::make_shared<GoalStatus>();
  return command;
}

const char* name(GoalOutcome outcome)
{
  switch (outcome)
  {
    case GoalOutcome::RUNNING:
      return "running";
    case GoalOutcome::SUCCEEDED:
      return "succeeded";
    case GoalOutcome::PATH_TOLERANCE_VIOLATED:
      return "path_tolerance_violated";
    case GoalOutcome::GOAL_TOLERANCE_VIOLATED:
      return "goal_tolerance_violated";
    case GoalOutcome::REPLACED:
      return "replaced";
    case GoalOutcome::CANCELED:
      return "canceled";
    case GoalOutcome::CONTROLLER_STOPPED:
      return "controller_stopped";
    case GoalOutcome::ROBOT_STOPPED:
      return "robot_stopped";
  }
  return "unknown";
}

/// One run: the first goal; the second (if `second_start` is not negative) to start `second_start` s after it is
/// submitted (zero: at once). The commanded position of every cycle, and both goals' outcomes.
struct Run
{
  std::vector<double> commanded;
  std::shared_ptr<GoalStatus> first;
  std::shared_ptr<GoalStatus> second;
};

Run run(double second_start)
{
  TrajectoryFollower follower(1, 0.2);
  TrajectoryPoint arm(1);
  follower.hold(arm.position);
  Run result;
  const int cycles = static_cast<int>(kDuration / kPeriod);
  for (int i = 0; i < cycles; ++i)
  {
    const double t = i * kPeriod;
    const ros::Time now(kT0 + t);
    if (i == static_cast<int>(kFirstAt / kPeriod))
    {
      auto first = goal(kFirstTarget, kFirstDuration, ros::Time());
      result.first = first->status;
      follower.submit(std::move(first));
    }
    if (second_start >= 0.0 && i == static_cast<int>(kSecondAt / kPeriod))
    {
      auto second = goal(kSecondTarget, kSecondDuration, second_start == 0.0 ? ros::Time() : now + ros::Duration(second_start));
      result.second = second->status;
      follower.submit(std::move(second));
    }
    follower.update(now, kPeriod, 1.0, arm);
    const double command = follower.hasCommand() ? follower.command()[0] : arm.position[0];
    const double step = std::clamp(command - arm.position[0], -kTopSpeed * kPeriod, kTopSpeed * kPeriod);
    arm.position[0] += step;
    arm.velocity[0] = step / kPeriod;
    result.commanded.push_back(command);
  }
  return result;
}
}  // namespace

int main()
{
  std::printf("# goal first %.3f %.3f\n", kFirstAt, kFirstTarget);
  std::printf("# goal second %.3f %.3f\n", kSecondAt, kSecondTarget);
  const Run alone = run(-1.0);
  // The second goal's start time: none (at once), or a second after it arrives.
  const std::pair<const char*, double> scenarios[] = { { "at_once", 0.0 }, { "later", 1.0 } };
  for (const auto& scenario : scenarios)
  {
    const Run replaced = run(scenario.second);
    std::printf("# start %s %.3f\n", scenario.first, kSecondAt + scenario.second);
    std::printf("# outcome %s first %s\n", scenario.first, name(replaced.first->outcome()));
    std::printf("# outcome %s second %s\n", scenario.first, name(replaced.second->outcome()));
    for (std::size_t i = 0; i < replaced.commanded.size(); ++i)
    {
      std::printf("%s %.3f %.6f %.6f\n", scenario.first, i * kPeriod, replaced.commanded[i], alone.commanded[i]);
    }
  }
  return 0;
}
