/*
 * Drives a group of joints from one array of positions, whose values go to the joints in the order
 * of the "joints" parameter. init() checks that list, fetches the handles and subscribes;
 * commandCallback() hands each acceptable array to buffer_, and update() takes it from there and
 * writes it to the handles. starting() makes the measured positions the command, so the joints
 * hold still until a new array comes.
 */
#include <position_controllers/joint_group_position_controller.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include <pluginlib/class_list_macros.hpp>
#include <ros/console.h>

namespace position_controllers
{
bool JointGroupPositionController::init(hardware_interface::PositionJointInterface* hw,
                                        ros::NodeHandle& controller_nh)
{
  std::vector<std::string> names;
  if (!controller_nh.getParam("joints", names) || names.empty())
  {
    ROS_ERROR_STREAM("Parameter '" << controller_nh.resolveName("joints")
                                   << "' must be set to the list of joints to command.");
    return false;
  }
  // A set drops repeats: j3, j1, j3 leaves 2 names against 3, so the list is refused.
  if (std::set<std::string>(names.begin(), names.end()).size() != names.size())
  {
    ROS_ERROR_STREAM("Parameter '" << controller_nh.resolveName("joints") << "' names a joint twice.");
    return false;
  }
  try
  {
    for (const std::string& name : names)
    {
      joints_.push_back(hw->getHandle(name));
    }
  }
  catch (const hardware_interface::HardwareInterfaceException& e)
  {
    ROS_ERROR_STREAM("Cannot command the joints of '" << controller_nh.resolveName("joints") << "': " << e.what());
    return false;
  }
  // Sized before subscribing, since a callback may run on another thread as soon as the
  // subscription exists.
  command_.resize(joints_.size());
  buffer_.resize(joints_.size());
  subscriber_ = controller_nh.subscribe("command", 1, &JointGroupPositionController::commandCallback, this);
  return true;
}

void JointGroupPositionController::starting(const ros::Time& /*time*/)
{
  for (std::size_t i = 0; i < joints_.size(); ++i)
  {
    command_[i] = joints_[i].getPosition();
  }
  // A command that came before the start would otherwise replace the held positions in the first
  // update().
  buffer_.drop();
}

void JointGroupPositionController::update(const ros::Time& /*time*/, const ros::Duration& /*period*/)
{
  // Without a new command, command_ keeps its values, so the last one is sent again each cycle.
  buffer_.take(command_);
  for (std::size_t i = 0; i < joints_.size(); ++i)
  {
    joints_[i].setCommand(command_[i]);
  }
}

void JointGroupPositionController::commandCallback(const std_msgs::Float64MultiArrayConstPtr& msg)
{
  if (msg->data.size() != joints_.size())
  {
    ROS_ERROR_STREAM("Ignoring a command of " << msg->data.size() << " values for " << joints_.size()
                                              << " joints on '" << subscriber_.getTopic()
                                              << "'; the last command stays.");
    return;
  }
  if (!std::all_of(msg->data.begin(), msg->data.end(), [](double value) { return std::isfinite(value); }))
  {
    ROS_ERROR_STREAM("Ignoring a command with a value that is not finite on '" << subscriber_.getTopic()
                                                                               << "'; the last command stays.");
    return;
  }
  buffer_.give(msg->data);
}

}  // namespace position_controllers

PLUGINLIB_EXPORT_CLASS(position_controllers::JointGroupPositionController, controller_interface::ControllerBase)
