#ifndef KESTREL_CONTROLLERS_SCALED_JOINT_TRAJECTORY_CONTROLLER_H
#define KESTREL_CONTROLLERS_SCALED_JOINT_TRAJECTORY_CONTROLLER_H

#include <kestrel_controllers/goal_validation.h>
#include <kestrel_controllers/publish_rate.h>
#include <kestrel_controllers/scaled_joint_command_interface.h>
#include <kestrel_controllers/state_snapshot.h>
#include <kestrel_controllers/trajectory_action_server.h>
#include <kestrel_controllers/trajectory_follower.h>
#include <kestrel_controllers/trajectory_point.h>

#include <control_msgs/JointTrajectoryControllerState.h>
#include <controller_interface/controller.h>
#include <realtime_tools/realtime_publisher.h>
#include <ros/subscriber.h>
#include <trajectory_msgs/JointTrajectory.h>

#include <memory>
#include <string>
#include <vector>

namespace kestrel_controllers
{
/// Moves joints along trajectories in a time that runs at the robot's speed scaling: it stops while the robot
/// pauses, slows down with the speed slider and resumes where it was. Takes goals on the action
/// "follow_joint_trajectory" and trajectories on "command", publishes "state". Where the hardware reports the
/// robot's status, a goal ends when the robot stops carrying commands out, and none is taken until it does again.
class ScaledJointTrajectoryController : public controller_interface::Controller<ScaledPositionJointInterface>
{
public:
  using controller_interface::Controller<ScaledPositionJointInterface>::init;
  /// Reads the parameters and the joint limits of "robot_description" (below `root_nh`, if set), claims the joints
  /// and opens the action, the topics and the state publisher; false, after an ERROR, when the configuration does
  /// not fit the robot. Not real-time safe.
  bool init(ScaledPositionJointInterface* hw, ros::NodeHandle& root_nh, ros::NodeHandle& controller_nh) override;
  /// Holds the measured positions, also after the robot program restarted and the arm was moved meanwhile; while
  /// they are not finite, it commands nothing. A start while running ends its goals as `stopping` does.
  /// Real-time safe.
  void starting(const ros::Time& time) override;
  /// Advances the trajectory by the period times the speed scaling and commands its positions; while the robot does
  /// not carry commands out, ends the goal and holds the measured positions instead. A cycle whose measured state
  /// is not finite advances nothing and keeps the command. Real-time safe.
  void update(const ros::Time& time, const ros::Duration& period) override;
  /// Ends every goal it follows or has accepted, which can no longer be reached; goals checked before a stop never
  /// run after the next start. Real-time safe.
  void stopping(const ros::Time& time) override;
  /// As `stopping`. Real-time safe.
  void aborting(const ros::Time& time) override;
  /// As `stopping`: a waiting controller carries nothing out. Real-time safe.
  void waiting(const ros::Time& time) override;

private:
  /// Why trajectories cannot be taken now (the controller or the robot program does not run); empty when they can.
  std::string refusal() const;
  /// Takes a trajectory from the topic; an empty one ramps to a stop.
  void onCommand(const trajectory_msgs::JointTrajectoryConstPtr& msg);
  /// Copies the measured state of the joints into `actual_`.
  void measure();
  /// Fills `state_` from the follower and hands it on.
  void publishState(const ros::Time& time);

  /// The joints, in the configured order.
  std::vector<ScaledJointHandle> joints_;
  /// Whether the robot carries commands out; null when the hardware does not say.
  const RobotStatus* robot_status_ = nullptr;
  /// Turns messages into commands.
  std::unique_ptr<GoalValidator> validator_;
  /// Carries commands out in the loop.
  std::unique_ptr<TrajectoryFollower> follower_;
  /// Measured positions and velocities.
  TrajectoryPoint actual_;
  /// The state of the last cycle, preallocated.
  control_msgs::JointTrajectoryControllerState state_;
  /// `state_` for the action's feedback.
  StateSnapshot snapshot_;
  /// Publishes "state".
  std::unique_ptr<realtime_tools::RealtimePublisher<control_msgs::JointTrajectoryControllerState>> state_publisher_;
  /// When "state" is due.
  PublishRate state_rate_;
  /// The action "follow_joint_trajectory".
  std::unique_ptr<TrajectoryActionServer> action_server_;
  /// Hands "command", a trajectory without a goal to report to, to onCommand.
  ros::Subscriber command_subscriber_;
};
}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_SCALED_JOINT_TRAJECTORY_CONTROLLER_H
