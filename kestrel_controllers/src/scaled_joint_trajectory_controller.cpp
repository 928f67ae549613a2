#include <kestrel_controllers/scaled_joint_trajectory_controller.h>
#include <kestrel_controllers/trajectory_controller_parameters.h>

#include <pluginlib/class_list_macros.hpp>

#include <algorithm>

namespace kestrel_controllers
{
namespace
{
/// Copies `from` into the preallocated `to` of the same size.
void copy(const std::vector<double>& from, std::vector<double>& to)
{
  std::copy(from.begin(), from.end(), to.begin());
}
}  // namespace

bool ScaledJointTrajectoryController::init(ScaledPositionJointInterface* hw, ros::NodeHandle& controller_nh)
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
      joints_.push_back(hw->getHandle(name));
    }
  }
  catch (const hardware_interface::HardwareInterfaceException& e)
  {
    ROS_ERROR_STREAM("Cannot move the joints of '" << controller_nh.resolveName("joints") << "': " << e.what());
    return false;
  }
  const std::size_t n = joints_.size();
  validator_ = std::make_unique<GoalValidator>(parameters.joints, parameters.tolerances);
  follower_ = std::make_unique<TrajectoryFollower>(n, parameters.stop_trajectory_duration);
  actual_ = TrajectoryPoint(n);

  state_.joint_names = parameters.joints;
  for (trajectory_msgs::JointTrajectoryPoint* point : { &state_.desired, &state_.actual, &state_.error })
  {
    point->positions.resize(n);
    point->velocities.resize(n);
  }
  state_.desired.accelerations.resize(n);
  snapshot_.tryWrite(state_);
  state_publisher_ = std::make_unique<realtime_tools::RealtimePublisher<control_msgs::JointTrajectoryControllerState>>(
      controller_nh, "state", 1);
  state_publisher_->lock();
  state_publisher_->msg_ = state_;
  state_publisher_->unlock();
  state_rate_ = PublishRate(parameters.state_publish_rate);

  action_server_ = std::make_unique<TrajectoryActionServer>(controller_nh, *validator_, *follower_, snapshot_,
                                                            [this] { return isRunning(); },
                                                            parameters.action_monitor_rate);
  command_subscriber_ = controller_nh.subscribe("command", 1, &ScaledJointTrajectoryController::onCommand, this);
  return true;
}

void ScaledJointTrajectoryController::starting(const ros::Time& /*time*/)
{
  measure();
  follower_->hold(actual_.position);
  state_rate_.restart();
}

void ScaledJointTrajectoryController::update(const ros::Time& time, const ros::Duration& period)
{
  measure();
  follower_->update(time, period.toSec(), joints_.front().getScalingFactor(), actual_);
  const std::vector<double>& command = follower_->command();
  for (std::size_t j = 0; j < joints_.size(); ++j)
  {
    joints_[j].setCommand(command[j]);
  }
  publishState(time);
}

void ScaledJointTrajectoryController::stopping(const ros::Time& /*time*/)
{
  follower_->stop();
}

void ScaledJointTrajectoryController::onCommand(const trajectory_msgs::JointTrajectoryConstPtr& msg)
{
  if (!isRunning())
  {
    ROS_ERROR("Ignoring a trajectory on 'command': the controller is not running.");
    return;
  }
  auto command = std::make_unique<TrajectoryCommand>();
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
  if (state_rate_.due(time) && state_publisher_->trylock())
  {
    state_publisher_->msg_ = state_;
    state_publisher_->unlockAndPublish();
    state_rate_.published(time);
  }
}
}  // namespace kestrel_controllers

PLUGINLIB_EXPORT_CLASS(kestrel_controllers::ScaledJointTrajectoryController, controller_interface::ControllerBase)
