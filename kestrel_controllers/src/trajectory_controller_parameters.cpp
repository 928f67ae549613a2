#include <kestrel_controllers/trajectory_controller_parameters.h>

#include <ros/console.h>

#include <cmath>
#include <set>

namespace kestrel_controllers
{
namespace
{
/// Reads `name` into `value` if it is set; false, after an ERROR, when it is not a number of at least `minimum`.
bool readNumber(const ros::NodeHandle& nh, const std::string& name, double& value, double minimum = 0.0)
{
  if (!nh.hasParam(name))
  {
    return true;
  }
  if (!nh.getParam(name, value) || !std::isfinite(value) || value < minimum)
  {
    ROS_ERROR_STREAM("Parameter '" << nh.resolveName(name) << "' must be a number of at least " << minimum << ".");
    return false;
  }
  return true;
}

/// Reads `name` into `value` if it is set; false, after an ERROR, when it is not an integer of at least 1.
bool readCount(const ros::NodeHandle& nh, const std::string& name, int& value)
{
  if (!nh.hasParam(name))
  {
    return true;
  }
  if (!nh.getParam(name, value) || value < 1)
  {
    ROS_ERROR_STREAM("Parameter '" << nh.resolveName(name) << "' must be an integer of at least 1.");
    return false;
  }
  return true;
}
}  // namespace

bool readParameters(const ros::NodeHandle& nh, TrajectoryControllerParameters& p)
{
  if (!nh.getParam("joints", p.joints) || p.joints.empty() ||
      std::set<std::string>(p.joints.begin(), p.joints.end()).size() != p.joints.size())
  {
    ROS_ERROR_STREAM("Parameter '" << nh.resolveName("joints") << "' must list the joints to move, each once.");
    return false;
  }
  double goal_velocity = 0.01;
  bool ok = readNumber(nh, "constraints/goal_time", p.tolerances.goal_time) &&
            readNumber(nh, "constraints/stopped_velocity_tolerance", goal_velocity) &&
            readNumber(nh, "stop_trajectory_duration", p.stop_trajectory_duration) &&
            readNumber(nh, "state_publish_rate", p.state_publish_rate) &&
            readNumber(nh, "action_monitor_rate", p.action_monitor_rate, 1.0) &&
            readCount(nh, "max_trajectory_points", p.max_trajectory_points);
  p.tolerances.path.assign(p.joints.size(), StateTolerance());
  p.tolerances.goal.assign(p.joints.size(), StateTolerance{ 0.0, goal_velocity });
  for (std::size_t j = 0; ok && j < p.joints.size(); ++j)
  {
    const std::string prefix = "constraints/" + p.joints[j] + "/";
    ok = readNumber(nh, prefix + "trajectory", p.tolerances.path[j].position) &&
         readNumber(nh, prefix + "goal", p.tolerances.goal[j].position);
  }
  return ok;
}
}  // namespace kestrel_controllers
