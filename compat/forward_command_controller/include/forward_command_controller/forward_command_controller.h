#ifndef FORWARD_COMMAND_CONTROLLER_FORWARD_COMMAND_CONTROLLER_H
#define FORWARD_COMMAND_CONTROLLER_FORWARD_COMMAND_CONTROLLER_H

#include <string>

#include <controller_interface/controller.h>
#include <forward_command_controller/joint_commands.h>
#include <ros/duration.h>
#include <ros/node_handle.h>
#include <ros/subscriber.h>
#include <ros/time.h>
#include <std_msgs/Float64.h>

namespace forward_command_controller
{
/// Forwards std_msgs/Float64 commands on its "command" topic to the joint of its parameter "joint" through an
/// interface of type T; holds the joint when it starts.
template <class T>
class ForwardCommandController : public controller_interface::Controller<T>
{
public:
  /// Claims the joint of "joint" and subscribes "command" in controller_nh's namespace.
  bool init(T* hw, ros::NodeHandle& controller_nh) override
  {
    std::string name;
    if (!controller_nh.getParam("joint", name))
    {
      ROS_ERROR_STREAM("Parameter '" << controller_nh.resolveName("joint") << "' must name the joint to command.");
      return false;
    }
    if (!commands_.claim(hw, { name }, controller_nh.resolveName("joint")))
    {
      return false;
    }
    subscriber_ = controller_nh.subscribe("command", 1, &ForwardCommandController::commandCallback, this);
    return true;
  }

  /// Holds the joint and forgets commands that came before.
  void starting(const ros::Time& /*time*/) override
  {
    commands_.hold();
  }

  /// Writes the newest command to the joint.
  void update(const ros::Time& /*time*/, const ros::Duration& /*period*/) override
  {
    commands_.write();
  }

private:
  /// Hands a finite command to the loop.
  void commandCallback(const std_msgs::Float64ConstPtr& msg)
  {
    commands_.give({ msg->data }, subscriber_.getTopic());
  }

  /// The joint and its command.
  JointCommands<T> commands_;
  /// The "command" subscription.
  ros::Subscriber subscriber_;
};

}  // namespace forward_command_controller

#endif  // FORWARD_COMMAND_CONTROLLER_FORWARD_COMMAND_CONTROLLER_H
