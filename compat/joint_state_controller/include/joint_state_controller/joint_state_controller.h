#ifndef JOINT_STATE_CONTROLLER_JOINT_STATE_CONTROLLER_H
#define JOINT_STATE_CONTROLLER_JOINT_STATE_CONTROLLER_H

#include <memory>
#include <vector>

#include <controller_interface/controller.h>
#include <hardware_interface/joint_state_interface.h>
#include <realtime_tools/realtime_publisher.h>
#include <ros/duration.h>
#include <ros/node_handle.h>
#include <ros/time.h>
#include <sensor_msgs/JointState.h>

namespace joint_state_controller
{
/// Publishes position, velocity and effort of every joint of the JointStateInterface as sensor_msgs/JointState
/// on "joint_states", at the rate of its parameter "publish_rate" (Hz); the control loop never waits for it.
class JointStateController : public controller_interface::Controller<hardware_interface::JointStateInterface>
{
public:
  /// Reads "publish_rate", takes every joint and advertises "joint_states" in root_nh's namespace.
  bool init(hardware_interface::JointStateInterface* hw, ros::NodeHandle& root_nh,
            ros::NodeHandle& controller_nh) override;

  /// Makes the first update publish.
  void starting(const ros::Time& time) override;

  /// Publishes the joint states when due and the publisher is free.
  void update(const ros::Time& time, const ros::Duration& period) override;

private:
  /// The joints, in the message's order.
  std::vector<hardware_interface::JointStateHandle> joints_;
  /// Hands the messages to a publishing thread.
  std::unique_ptr<realtime_tools::RealtimePublisher<sensor_msgs::JointState>> publisher_;
  /// Time between two messages.
  ros::Duration publish_period_;
  /// When the next message is due.
  ros::Time next_publish_;
};

}  // namespace joint_state_controller

#endif  // JOINT_STATE_CONTROLLER_JOINT_STATE_CONTROLLER_H
