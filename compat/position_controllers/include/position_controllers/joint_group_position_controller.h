#ifndef POSITION_CONTROLLERS_JOINT_GROUP_POSITION_CONTROLLER_H
#define POSITION_CONTROLLERS_JOINT_GROUP_POSITION_CONTROLLER_H

#include <vector>

#include <controller_interface/controller.h>
#include <hardware_interface/joint_command_interface.h>
#include <position_controllers/command_buffer.h>
#include <ros/duration.h>
#include <ros/node_handle.h>
#include <ros/subscriber.h>
#include <ros/time.h>
#include <std_msgs/Float64MultiArray.h>

namespace position_controllers
{
/// Commands the positions of the joints of its parameter "joints" from std_msgs/Float64MultiArray messages on
/// its "command" topic, one value per joint in that order; holds the joints where they are when it starts.
class JointGroupPositionController
  : public controller_interface::Controller<hardware_interface::PositionJointInterface>
{
public:
  /// Claims the joints of "joints" and subscribes "command" in controller_nh's namespace.
  bool init(hardware_interface::PositionJointInterface* hw, ros::NodeHandle& controller_nh) override;

  /// Holds the current positions and forgets commands that came before.
  void starting(const ros::Time& time) override;

  /// Takes the newest command if there is one and writes the command to the joints.
  void update(const ros::Time& time, const ros::Duration& period) override;

private:
  /// Hands a command of the right size and finite values to the loop; refuses others with an ERROR.
  void commandCallback(const std_msgs::Float64MultiArrayConstPtr& msg);

  /// The commanded joints, in command order.
  std::vector<hardware_interface::JointHandle> joints_;
  /// The command that the loop writes, per joint.
  std::vector<double> command_;
  /// Commands on their way from the subscriber to the loop.
  CommandBuffer buffer_;
  /// The "command" subscription.
  ros::Subscriber subscriber_;
};

}  // namespace position_controllers

#endif  // POSITION_CONTROLLERS_JOINT_GROUP_POSITION_CONTROLLER_H
