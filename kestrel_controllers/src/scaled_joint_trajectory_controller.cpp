/*
 * Moves joints along trajectories and passes the robot's scaling factor to the follower that
 * computes the commands. init() reads parameters and limits, then builds the validator, the
 * follower and two inputs, an action server and the 'command' topic. Both inputs check a
 * trajectory and submit it to the follower, which update() advances once per cycle before it
 * writes the result to the joints. The measured point in actual_ is refreshed first, and the
 * follower and the published state share it.
 */
#include <kestrel_controllers/scaled_joint_trajectory_controller.h>
#include <kestrel_controllers/trajectory_controller_parameters.h>
#include <kestrel_controllers/urdf_joint_limits.h>

#include <pluginlib/class_list_macros.hpp>

#include <cmath>
#include <limits>
#include <utility>

namespace kestrel_controllers
{
namespace
{
/// Copies `from` into the preallocated `to` of the same size; where `from` is not finite, `to` keeps its value, so
/// that subscribers never see a NaN.
void copy(const std::vector<double>& from, std::vector<double>& to)
{
  // An empty `from`, such as a point without accelerations, leaves `to` as it was.
  for (std::size_t i = 0; i < from.size(); ++i)
  {
    if (std::isfinite(from[i]))
    {
      to[i] = from[i];
    }
  }
}

/// Reads the joint limits of "robot_description" below `root_nh` into `limits`, which stays empty when it is not
/// set; false, after an ERROR, when it is no URDF.
bool readJointLimits(const ros::NodeHandle& root_nh, const std::vector<std::string>& joints,
                     std::vector<PositionLimits>& limits)
{
  std::string urdf;
  // A missing description does not keep the controller from loading.
  if (!root_nh.getParam("robot_description", urdf))
  {
    return true;
  }
  std::vector<std::string> unlimited;
  std::string error;
  if (!readUrdfJointLimits(urdf, joints, limits, unlimited, error))
  {
    ROS_ERROR_STREAM("Cannot read the joint limits from '" << root_nh.resolveName("robot_description")
                                                           << "': " << error << ".");
    return false;
  }
  for (const std::string& joint : unlimited)
  {
    ROS_WARN_STREAM("'" << root_nh.resolveName("robot_description") << "' gives no position limits of joint '"
                        << joint << "'; its goals are checked against what a command can carry only.");
  }
  return true;
}

/// The answer to a trajectory that arrives while the robot program does not run, for `cause`.
std::string programNotRunning(RobotStopCause cause)
{
  std::string text = "The robot program is not running";
  // For PROGRAM_NOT_RUNNING a description would only repeat the sentence; other causes follow
  // after a colon.
  if (cause != RobotStopCause::PROGRAM_NOT_RUNNING)
  {
    text = text + ": " + describe(cause);
  }
  return text + ".";
}
}  // namespace

bool ScaledJointTrajectoryController::init(ScaledPositionJointInterface* hw, ros::NodeHandle& root_nh,
                                           ros::NodeHandle& controller_nh)
{
  TrajectoryControllerParameters parameters;
  if (!readParameters(controller_nh, parameters))
  {
    return false;
  }
  try
  {
    for (const std::string& name : parameters.joints)
    {
      // getHandle() throws for a joint the hardware does not offer, which the catch below turns
      // into a failed init().
      joints_.push_back(hw->getHandle(name));
    }
  }
  catch (const hardware_interface::HardwareInterfaceException& e)
  {
    ROS_ERROR_STREAM("Cannot move the joints of '" << controller_nh.resolveName("joints") << "': " << e.what());
    return false;
  }
  std::vector<PositionLimits> joint_limits;
  if (!readJointLimits(root_nh, parameters.joints, joint_limits))
  {
    return false;
  }
  // The first handle's status stands for the whole robot. It may be null, which the checks below
  // treat as a robot that reports no stop.
  robot_status_ = joints_.front().getRobotStatus();
  const double command_limit =
      robot_status_ ? robot_status_->getCommandLimit() : std::numeric_limits<double>::infinity();
  const std::size_t n = joints_.size();
  validator_ = std::make_unique<GoalValidator>(parameters.joints, parameters.tolerances, command_limit,
                                               std::move(joint_limits), parameters.max_trajectory_points);
  follower_ = std::make_unique<TrajectoryFollower>(n, parameters.stop_trajectory_duration);
  actual_ = TrajectoryPoint(n);

  state_.joint_names = parameters.joints;
  // The vectors get their final size here, because copy() writes by index and never grows its
  // target.
  for (trajectory_msgs::JointTrajectoryPoint* point : { &state_.desired, &state_.actual, &state_.error })
  {
    point->positions.resize(n);
    point->velocities.resize(n);
  }
  // Only the desired point gets accelerations, as none are measured and publishState() fills in
  // none for the error.
  state_.desired.accelerations.resize(n);
  // Written once before the action server exists, so that its monitor can find the joint names
  // even before the first update().
  snapshot_.tryWrite(state_);
  state_publisher_ = std::make_unique<realtime_tools::RealtimePublisher<control_msgs::JointTrajectoryControllerState>>(
      controller_nh, "state", 1);
  state_publisher_->lock();
  // Filling the message in advance lets the later assignment in publishState() reuse its memory
  // inside the control loop.
  state_publisher_->msg_ = state_;
  state_publisher_->unlock();
  state_rate_ = PublishRate(parameters.state_publish_rate);

  // Created after the validator, the follower and the snapshot it works with. Goals can arrive
  // from here on, and refusal() turns them away until the controller runs.
  action_server_ = std::make_unique<TrajectoryActionServer>(controller_nh, *validator_, *follower_, snapshot_,
                                                            [this] { return refusal(); },
                                                            parameters.action_monitor_rate);
  // Subscribed last, since onCommand() uses the validator and the follower.
  command_subscriber_ = controller_nh.subscribe("command", 1, &ScaledJointTrajectoryController::onCommand, this);
  return true;
}

void ScaledJointTrajectoryController::starting(const ros::Time& /*time*/)
{
  // hold() needs the position measured now, not one left from an earlier run.
  measure();
  follower_->start();
  follower_->hold(actual_.position);
  state_rate_.restart();
}

void ScaledJointTrajectoryController::update(const ros::Time& time, const ros::Duration& period)
{
  measure();
  const RobotStopCause stopped = robot_status_ ? robot_status_->getStopCause() : RobotStopCause::NONE;
  if (stopped == RobotStopCause::NONE)
  {
    // One scaling factor, read from the first joint, serves all joints.
    follower_->update(time, period.toSec(), joints_.front().getScalingFactor(), actual_);
  }
  else
  {
    follower_->halt(stopped, actual_);
  }
  // While the follower has no command, the joints are given no new one.
  if (follower_->hasCommand())
  {
    const std::vector<double>& command = follower_->command();
    for (std::size_t j = 0; j < joints_.size(); ++j)
    {
      joints_[j].setCommand(command[j]);
    }
  }
  publishState(time);
}

// This, aborting() and waiting() all stop the follower, so its run ends whichever of them is
// called.
void ScaledJointTrajectoryController::stopping(const ros::Time& /*time*/)
{
  follower_->stop();
}

void ScaledJointTrajectoryController::aborting(const ros::Time& /*time*/)
{
  follower_->stop();
}

void ScaledJointTrajectoryController::waiting(const ros::Time& /*time*/)
{
  follower_->stop();
}

// Returns why a trajectory cannot be taken now, or an empty string when it can. The controller
// must be running, the follower must have a run, and the robot must report no stop.
std::string ScaledJointTrajectoryController::refusal() const
{
  if (!isRunning() || follower_->run() == ControllerRun::none)
  {
    return "The controller is not running.";
  }
  const RobotStopCause stopped = robot_status_ ? robot_status_->getStopCause() : RobotStopCause::NONE;
  return stopped == RobotStopCause::NONE ? std::string() : programNotRunning(stopped);
}

void ScaledJointTrajectoryController::onCommand(const trajectory_msgs::JointTrajectoryConstPtr& msg)
{
  auto command = std::make_unique<TrajectoryCommand>();
  command->run = follower_->run();  // before the state, as for goals
  const std::string refused = refusal();
  if (!refused.empty())
  {
    ROS_ERROR_STREAM("Ignoring a trajectory on 'command': " << refused);
    return;
  }
  // A message without points skips the check and submits a command that carries only its run.
  if (!msg->points.empty())
  {
    const GoalCheck check = validator_->read(*msg, ros::Time::now(), *command);
    if (!check)
    {
      ROS_ERROR_STREAM("Ignoring a trajectory on 'command': " << check.error_string);
      return;
    }
  }
  follower_->submit(std::move(command));
}

void ScaledJointTrajectoryController::measure()
{
  for (std::size_t j = 0; j < joints_.size(); ++j)
  {
    actual_.position[j] = joints_[j].getPosition();
    actual_.velocity[j] = joints_[j].getVelocity();
  }
}

void ScaledJointTrajectoryController::publishState(const ros::Time& time)
{
  // update() calls this after the follower has advanced, so desired and error belong to the same
  // cycle as actual_.
  const TrajectoryPoint& desired = follower_->desired();
  const TrajectoryPoint& error = follower_->error();
  state_.header.stamp = time;
  copy(desired.position, state_.desired.positions);
  copy(desired.velocity, state_.desired.velocities);
  copy(desired.acceleration, state_.desired.accelerations);
  state_.desired.time_from_start = ros::Duration(desired.time);
  copy(actual_.position, state_.actual.positions);
  copy(actual_.velocity, state_.actual.velocities);
  copy(error.position, state_.error.positions);
  copy(error.velocity, state_.error.velocities);
  snapshot_.tryWrite(state_);
  // trylock() keeps the control loop from waiting for the publishing thread. If it fails, this
  // message is left out and published() is not called, so the rate counts only messages that were
  // handed over.
  if (state_rate_.due(time) && state_publisher_->trylock())
  {
    state_publisher_->msg_ = state_;
    state_publisher_->unlockAndPublish();
    state_rate_.published(time);
  }
}
}  // namespace kestrel_controllers

// Lets pluginlib load the controller by name as a ControllerBase.
PLUGINLIB_EXPORT_CLASS(kestrel_controllers::ScaledJointTrajectoryController, controller_interface::ControllerBase)
