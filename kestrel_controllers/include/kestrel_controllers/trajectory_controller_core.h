#ifndef KESTREL_CONTROLLERS_TRAJECTORY_CONTROLLER_CORE_H
#define KESTREL_CONTROLLERS_TRAJECTORY_CONTROLLER_CORE_H

#include <kestrel_controllers/goal_validation.h>
#include <kestrel_controllers/publish_rate.h>
#include <kestrel_controllers/robot_status.h>
#include <kestrel_controllers/state_query.h>
#include <kestrel_controllers/state_snapshot.h>
#include <kestrel_controllers/trajectory_action_server.h>
#include <kestrel_controllers/trajectory_controller_parameters.h>
#include <kestrel_controllers/trajectory_follower.h>
#include <kestrel_controllers/trajectory_point.h>

#include <control_msgs/JointTrajectoryControllerState.h>
#include <control_msgs/QueryTrajectoryState.h>
#include <realtime_tools/realtime_publisher.h>
#include <ros/node_handle.h>
#include <ros/service_server.h>
#include <ros/subscriber.h>
#include <trajectory_msgs/JointTrajectory.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrel_controllers
{
/// What every trajectory controller does, whatever its joints take as command: reads the parameters, takes goals
/// on the action "follow_joint_trajectory" and trajectories on "command", answers "query_state", follows them in
/// the loop and publishes "state". The controller measures the joints into `actual()` before each loop call and
/// sends the follower's desired state to them after it.
class TrajectoryControllerCore
{
public:
  /// Reads the parameters below `controller_nh`; false, after an ERROR that names it, on a missing or bad one. Not
  /// real-time safe.
  bool configure(const ros::NodeHandle& controller_nh);
  /// The joints to claim, in the configured order; valid after `configure`. Real-time safe.
  const std::vector<std::string>& joints() const;
  /// Reads the joint limits of "robot_description" below `root_nh` and opens the action, the topics and the
  /// service; `robot_status` (null: the hardware does not say) tells whether the robot carries commands out,
  /// `running` whether the controller runs. False, after an ERROR, when the description is no URDF. Not real-time
  /// safe.
  bool init(ros::NodeHandle& root_nh, ros::NodeHandle& controller_nh, const RobotStatus* robot_status,
            std::function<bool()> running);

  /// The measured state of the joints, for the controller to fill before each call below. Real-time safe.
  TrajectoryPoint& actual();
  /// Holds the measured positions, also after the robot program restarted and the arm was moved meanwhile; while
  /// they are not finite, it commands nothing. Real-time safe.
  void starting(const ros::Time& time);
  /// Advances the trajectory by the period times the speed `scaling`; while the robot does not carry commands out,
  /// ends the goal and holds the measured positions instead. Answers a waiting state query and publishes the state.
  /// Real-time safe.
  void update(const ros::Time& time, const ros::Duration& period, double scaling);
  /// Ends any goal, which can no longer be reached. Real-time safe.
  void stopping();
  /// What to command after a loop call. Real-time safe.
  const TrajectoryFollower& follower() const;

private:
  /// Why trajectories cannot be taken now (the controller or the robot program does not run); empty when they can.
  std::string refusal() const;
  /// Takes a trajectory from the topic; an empty one stops.
  void onCommand(const trajectory_msgs::JointTrajectoryConstPtr& msg);
  /// Answers the desired state at the time asked for.
  bool onQueryState(control_msgs::QueryTrajectoryState::Request& request,
                    control_msgs::QueryTrajectoryState::Response& response);
  /// Fills `state_` from the follower and hands it on.
  void publishState(const ros::Time& time);

  /// The configuration.
  TrajectoryControllerParameters parameters_;
  /// Whether the robot carries commands out; null when the hardware does not say.
  const RobotStatus* robot_status_ = nullptr;
  /// Whether the controller runs.
  std::function<bool()> running_;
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
  /// Questions for "query_state", answered by the loop.
  std::unique_ptr<StateQuery> query_;
  /// Publishes "state".
  std::unique_ptr<realtime_tools::RealtimePublisher<control_msgs::JointTrajectoryControllerState>> state_publisher_;
  /// When "state" is due.
  PublishRate state_rate_;
  /// The action "follow_joint_trajectory".
  std::unique_ptr<TrajectoryActionServer> action_server_;
  /// Hands "command", a trajectory without a goal to report to, to onCommand.
  ros::Subscriber command_subscriber_;
  /// The service "query_state".
  ros::ServiceServer query_service_;
};
}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_TRAJECTORY_CONTROLLER_CORE_H
