#ifndef FORWARD_COMMAND_CONTROLLER_FORWARD_JOINT_GROUP_COMMAND_CONTROLLER_H
#define FORWARD_COMMAND_CONTROLLER_FORWARD_JOINT_GROUP_COMMAND_CONTROLLER_H

#include <string>
#include <vector>

#include <controller_interface/controller.h>
#include <forward_command_controller/joint_commands.h>
#include <ros/duration.h>
#include <ros/node_handle.h>
#include <ros/subscriber.h>
#include <ros/time.h>
#include <std_msgs/Float64MultiArray.h>

namespace forward_command_controller
{
/// Forwards std_msgs/Float64MultiArray commands on its "command" topic, one value per joint of its parameter
/// "joints" in that order, to those joints through an interface of type T; holds them when it starts.
template <class T>
class ForwardJointGroupCommandController : public controller_interface::Controller<T>
{
public:
  /// Claims the joints of "joints" and subscribes "command" in controller_nh's namespace.
  bool init(T* hw, ros::NodeHandle& controller_nh) override
  {
    std::vector<std::string> names;
    controller_nh.getParam("joints", names);
    if (!commands_.claim(hw, names, controller_nh.resolveName("joints")))
    {
      return false;
    }
    subscriber_ = controller_nh.subscribe("command", 1, &ForwardJointGroupCommandController::commandCallback, this);
    return true;
  }

  /// Holds the joints and forgets commands that came before.
  void starting(const ros::Time& /*time*/) override
  {
    commands_.hold();
  }

  /// Writes the newest command to the joints.
  void update(const ros::Time& /*time*/, const ros::Duration& /*period*/) override
  {
    commands_.write();
  }

private:
  /// Hands a fitting command to the loop.
  void commandCallback(const std_msgs::Float64MultiArrayConstPtr& msg)
  {
    commands_.give(msg->data, subscriber_.getTopic());
  }

  /// The joints and their commands.
  JointCommands<T> commands_;
  /// The "command" subscription.
  ros::Subscriber subscriber_;
};

}  // namespace forward_command_controller

#endif  // FORWARD_COMMAND_CONTROLLER_FORWARD_JOINT_GROUP_COMMAND_CONTROLLER_H
