#ifndef KESTREL_CONTROLLERS_TRAJECTORY_CONTROLLER_H
#define KESTREL_CONTROLLERS_TRAJECTORY_CONTROLLER_H

#include <kestrel_controllers/trajectory_controller_core.h>

#include <controller_interface/controller.h>

namespace kestrel_controllers
{
/// A joint trajectory controller whose goal rules and tracking are `TrajectoryControllerCore`'s and whose joints,
/// and what they take as command, are `Joints`' (a `TrajectoryJoints` with `HardwareInterface` and `command`, and
/// `start` where the command side keeps state of its own).
template <class Joints>
class TrajectoryController : public controller_interface::Controller<typename Joints::HardwareInterface>
{
public:
  /// The hardware interface that it claims the joints on.
  using Interface = typename Joints::HardwareInterface;
  using controller_interface::Controller<Interface>::init;

  /// Reads the parameters and the joint limits of "robot_description" (below `root_nh`, if set), claims the joints
  /// and opens the action, the topics, the service and the state publisher; false, after an ERROR, when the
  /// configuration does not fit the robot. Not real-time safe.
  bool init(Interface* hw, ros::NodeHandle& root_nh, ros::NodeHandle& controller_nh) override
  {
    return core_.configure(controller_nh) && joints_.claim(hw, core_.joints(), controller_nh) &&
           core_.init(root_nh, controller_nh, joints_.robotStatus(), [this] { return this->isRunning(); });
  }
  /// Holds the measured positions; a start while running ends its goals as `stopping` does. Real-time safe.
  void starting(const ros::Time& time) override
  {
    joints_.measure(core_.actual());
    joints_.start();
    core_.starting(time);
  }
  /// One cycle of the trajectory at the joints' speed scaling; a cycle whose measured state is not finite
  /// advances nothing and keeps the command. Real-time safe.
  void update(const ros::Time& time, const ros::Duration& period) override
  {
    joints_.measure(core_.actual());
    core_.update(time, period, joints_.scaling());
    joints_.command(core_.follower(), period.toSec());
  }
  /// Ends every goal it follows or has accepted; goals checked before a stop never run after the next start.
  /// Real-time safe.
  void stopping(const ros::Time& /*time*/) override
  {
    core_.stopping();
  }
  /// As `stopping`. Real-time safe.
  void aborting(const ros::Time& /*time*/) override
  {
    core_.stopping();
  }
  /// As `stopping`: a waiting controller carries nothing out. Real-time safe.
  void waiting(const ros::Time& /*time*/) override
  {
    core_.stopping();
  }

private:
  /// The claimed joints and their command.
  Joints joints_;
  /// Goals, tracking and topics.
  TrajectoryControllerCore core_;
};
}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_TRAJECTORY_CONTROLLER_H
