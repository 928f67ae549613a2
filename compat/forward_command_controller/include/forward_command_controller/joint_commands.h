#ifndef FORWARD_COMMAND_CONTROLLER_JOINT_COMMANDS_H
#define FORWARD_COMMAND_CONTROLLER_JOINT_COMMANDS_H

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <ros/console.h>

#include <forward_command_controller/command_buffer.h>
#include <forward_command_controller/holding_command.h>
#include <hardware_interface/hardware_interface.h>
#include <hardware_interface/joint_command_interface.h>

namespace forward_command_controller
{
/// The joints that a forward command controller commands through an interface of type T, and the commands on
/// their way from the subscriber to them.
template <class T>
class JointCommands
{
public:
  /// Takes the handles of names from hw; false, after an ERROR naming the parameter param, for an empty list, a
  /// name given twice or one that hw lacks.
  bool claim(T* hw, const std::vector<std::string>& names, const std::string& param)
  {
    if (names.empty() || std::set<std::string>(names.begin(), names.end()).size() != names.size())
    {
      ROS_ERROR_STREAM("Parameter '" << param << "' must list the joints to command, each once.");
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
      ROS_ERROR_STREAM("Cannot command the joints of '" << param << "': " << e.what());
      return false;
    }
    command_.resize(joints_.size());
    buffer_.resize(joints_.size());
    return true;
  }

  /// On the loop, at start: holds the joints and forgets commands that came before.
  void hold()
  {
    for (std::size_t i = 0; i < joints_.size(); ++i)
    {
      command_[i] = HoldingCommand<T>::of(joints_[i]);
    }
    buffer_.drop();
  }

  /// On the loop: takes the newest command if there is one and writes the command to the joints.
  void write()
  {
    buffer_.take(command_);
    for (std::size_t i = 0; i < joints_.size(); ++i)
    {
      joints_[i].setCommand(command_[i]);
    }
  }

  /// Hands a command of one finite value per joint to the loop; refuses others with an ERROR naming topic.
  void give(const std::vector<double>& values, const std::string& topic)
  {
    if (values.size() != joints_.size())
    {
      ROS_ERROR_STREAM("Ignoring a command of " << values.size() << " values for " << joints_.size()
                                                << " joints on '" << topic << "'; the last command stays.");
      return;
    }
    if (!std::all_of(values.begin(), values.end(), [](double value) { return std::isfinite(value); }))
    {
      ROS_ERROR_STREAM("Ignoring a command with a value that is not finite on '" << topic
                                                                                 << "'; the last command stays.");
      return;
    }
    buffer_.give(values);
  }

private:
  /// The commanded joints, in command order.
  std::vector<hardware_interface::JointHandle> joints_;
  /// The command that the loop writes, per joint.
  std::vector<double> command_;
  /// Commands on their way from the subscriber to the loop.
  CommandBuffer buffer_;
};

}  // namespace forward_command_controller

#endif  // FORWARD_COMMAND_CONTROLLER_JOINT_COMMANDS_H
