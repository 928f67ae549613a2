/*
 * Publishes the state of every joint at a fixed rate from inside the control loop. init sizes the
 * message and fills in the names, starting sets the first due time, and update fills in the values
 * and hands the message to the publisher's thread. The message is shared with that thread, so it
 * is touched only under the publisher's lock.
 */
#include <joint_state_controller/joint_state_controller.h>

#include <algorithm>
#include <string>

#include <pluginlib/class_list_macros.hpp>
#include <ros/console.h>

namespace joint_state_controller
{
bool JointStateController::init(hardware_interface::JointStateInterface* hw, ros::NodeHandle& root_nh,
                                ros::NodeHandle& controller_nh)
{
  double rate = 0.0;
  // Written as !(rate > 0.0) so that NaN is refused as well.
  if (!controller_nh.getParam("publish_rate", rate) || !(rate > 0.0))
  {
    ROS_ERROR_STREAM("Parameter '" << controller_nh.resolveName("publish_rate")
                                   << "' must be set to the publishing rate in Hz, above 0.");
    return false;
  }
  publish_period_ = ros::Duration(1.0 / rate);
  publisher_ = std::make_unique<realtime_tools::RealtimePublisher<sensor_msgs::JointState>>(root_nh, "joint_states", 4);

  publisher_->lock();
  sensor_msgs::JointState& msg = publisher_->msg_;
  for (const std::string& name : hw->getNames())
  {
    joints_.push_back(hw->getHandle(name));
    msg.name.push_back(name);
  }
  // Sized once here so that update can assign by index without allocating.
  msg.position.resize(joints_.size());
  msg.velocity.resize(joints_.size());
  msg.effort.resize(joints_.size());
  publisher_->unlock();
  return true;
}

void JointStateController::starting(const ros::Time& time)
{
  next_publish_ = time;
}

void JointStateController::update(const ros::Time& time, const ros::Duration& /*period*/)
{
  // If the lock is taken, the due time stays unchanged and the next cycle tries again.
  if (time < next_publish_ || !publisher_->trylock())
  {
    return;
  }
  sensor_msgs::JointState& msg = publisher_->msg_;
  msg.header.stamp = time;
  for (std::size_t i = 0; i < joints_.size(); ++i)
  {
    msg.position[i] = joints_[i].getPosition();
    msg.velocity[i] = joints_[i].getVelocity();
    msg.effort[i] = joints_[i].getEffort();
  }
  publisher_->unlockAndPublish();
  // Due times keep to the rate on average; a loop slower than the rate publishes every cycle.
  next_publish_ = std::max(next_publish_ + publish_period_, time);
}

}  // namespace joint_state_controller

PLUGINLIB_EXPORT_CLASS(joint_state_controller::JointStateController, controller_interface::ControllerBase)
