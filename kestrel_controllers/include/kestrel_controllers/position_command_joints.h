#ifndef KESTREL_CONTROLLERS_POSITION_COMMAND_JOINTS_H
#define KESTREL_CONTROLLERS_POSITION_COMMAND_JOINTS_H

#include <kestrel_controllers/trajectory_follower.h>
#include <kestrel_controllers/trajectory_joints.h>

#include <vector>

namespace kestrel_controllers
{
/// The command side of a trajectory controller whose joints take positions: sends the desired positions.
template <class Interface>
class PositionCommandJoints : public TrajectoryJoints<Interface>
{
public:
  /// The hardware interface whose joints it claims.
  using HardwareInterface = Interface;

  /// Sends the follower's positions, if it has any to send; the period does not matter to positions. Real-time
  /// safe.
  void command(const TrajectoryFollower& follower, double /*period*/)
  {
    if (!follower.hasCommand())
    {
      return;
    }
    const std::vector<double>& position = follower.command();
    for (std::size_t j = 0; j < this->handles_.size(); ++j)
    {
      this->handles_[j].setCommand(position[j]);
    }
  }
};
}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_POSITION_COMMAND_JOINTS_H
