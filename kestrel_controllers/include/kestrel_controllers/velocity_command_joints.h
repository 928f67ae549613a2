#ifndef KESTREL_CONTROLLERS_VELOCITY_COMMAND_JOINTS_H
#define KESTREL_CONTROLLERS_VELOCITY_COMMAND_JOINTS_H

#include <kestrel_controllers/joint_velocity_pid.h>
#include <kestrel_controllers/trajectory_follower.h>
#include <kestrel_controllers/trajectory_joints.h>
#include <kestrel_controllers/velocity_gains.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kestrel_controllers
{
/// The command side of a trajectory controller whose joints take velocities: per joint the trajectory's velocity
/// times "velocity_ff/<joint>" plus PID ("gains/<joint>/...") on the position error. The velocity is the one at full
/// speed, since the robot applies the speed scaling to velocity commands itself.
template <class Interface>
class VelocityCommandJoints : public TrajectoryJoints<Interface>
{
public:
  /// The hardware interface whose joints it claims.
  using HardwareInterface = Interface;

  /// Reads the gains of `names` below `nh` and claims the joints on `hw`; false, after an ERROR naming the
  /// parameter, when a gain is missing or bad or a joint is missing. Not real-time safe.
  bool claim(Interface* hw, const std::vector<std::string>& names, const ros::NodeHandle& nh)
  {
    std::vector<VelocityGains> gains;
    if (!readVelocityGains(nh, names, gains) || !TrajectoryJoints<Interface>::claim(hw, names, nh))
    {
      return false;
    }
    for (const VelocityGains& g : gains)
    {
      pids_.emplace_back(g);
    }
    return true;
  }
  /// Starts without an integral, from the measured state. Real-time safe.
  void start()
  {
    for (JointVelocityPid& pid : pids_)
    {
      pid.reset();
    }
  }
  /// Sends each joint its velocity, `period` seconds after the last cycle; standstill while the follower has no
  /// positions to command. Real-time safe.
  void command(const TrajectoryFollower& follower, double period)
  {
    const TrajectoryPoint& desired = follower.desired();
    const TrajectoryPoint& error = follower.error();
    // The follower's velocities are at the present speed; the robot scales what it is sent.
    const double scaling = std::min(1.0, this->scaling());
    for (std::size_t j = 0; j < this->handles_.size(); ++j)
    {
      if (!follower.hasCommand())
      {
        this->handles_[j].setCommand(0.0);
        continue;
      }
      const double velocity = scaling > 0.0 ? desired.velocity[j] / scaling : 0.0;
      this->handles_[j].setCommand(pids_[j].command(velocity, error.position[j], error.velocity[j], period));
    }
  }

private:
  /// One per joint, in the joints' order.
  std::vector<JointVelocityPid> pids_;
};
}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_VELOCITY_COMMAND_JOINTS_H
