// A controller written as ros_controllers' trajectory and forward command controllers are, against their public
// use of ros_control and realtime_tools only: the headers they include, the one init() overload they override,
// the goal handle's own typedefs, goals ended from the loop and the state published from it.
#include <memory>
#include <string>
#include <vector>

#include <actionlib/server/action_server.h>
#include <control_msgs/FollowJointTrajectoryAction.h>
#include <control_msgs/JointTrajectoryControllerState.h>
#include <controller_interface/controller.h>
#include <hardware_interface/joint_command_interface.h>
#include <pluginlib/class_list_macros.hpp>
#include <realtime_tools/realtime_box.h>
#include <realtime_tools/realtime_buffer.h>
#include <realtime_tools/realtime_publisher.h>
#include <realtime_tools/realtime_server_goal_handle.h>
#include <std_msgs/Float64MultiArray.h>

namespace controller_manager_test
{
/// Moves its joints straight to the last point of a FollowJointTrajectory goal (or to the values of a
/// Float64MultiArray on "command") and ends the goal in the next cycle: succeeded once the joints are there.
class GoalController : public controller_interface::Controller<hardware_interface::PositionJointInterface>
{
public:
  typedef actionlib::ActionServer<control_msgs::FollowJointTrajectoryAction> ActionServer;
  typedef ActionServer::GoalHandle GoalHandle;
  typedef realtime_tools::RealtimeServerGoalHandle<control_msgs::FollowJointTrajectoryAction> RealtimeGoalHandle;
  typedef boost::shared_ptr<RealtimeGoalHandle> RealtimeGoalHandlePtr;
  typedef RealtimeGoalHandle::Result Result;

  bool init(hardware_interface::PositionJointInterface* hw, ros::NodeHandle& /*root_nh*/,
            ros::NodeHandle& controller_nh) override
  {
    controller_nh_ = controller_nh;
    if (!controller_nh.getParam("joints", joint_names_) || joint_names_.empty())
    {
      ROS_ERROR_STREAM("No joints given in '" << controller_nh.resolveName("joints") << "'.");
      return false;
    }
    for (const std::string& name : joint_names_)
    {
      joints_.push_back(hw->getHandle(name));
    }
    targets_.initRT(std::vector<double>(joints_.size(), 0.0));
    state_publisher_.reset(new StatePublisher(controller_nh, "state", 1));
    state_publisher_->msg_.joint_names = joint_names_;
    state_publisher_->msg_.desired.positions.resize(joints_.size());
    state_publisher_->msg_.actual.positions.resize(joints_.size());
    command_sub_ = controller_nh.subscribe("command", 1, &GoalController::commandCB, this);
    action_server_.reset(new ActionServer(
        controller_nh, "follow_joint_trajectory", [this](GoalHandle gh) { goalCB(gh); },
        [this](GoalHandle gh) { cancelCB(gh); }, false));
    action_server_->start();
    return true;
  }

  void starting(const ros::Time& /*time*/) override
  {
    // A start, also a second one, holds the joints where they are.
    std::vector<double> here;
    for (const hardware_interface::JointHandle& joint : joints_)
    {
      here.push_back(joint.getPosition());
    }
    targets_.initRT(here);
  }

  void stopping(const ros::Time& /*time*/) override
  {
    RealtimeGoalHandlePtr goal;
    active_goal_.get(goal);
    if (goal)
    {
      goal->setAborted();
    }
  }

  void update(const ros::Time& time, const ros::Duration& /*period*/) override
  {
    const std::vector<double>& targets = *targets_.readFromRT();
    bool there = true;
    for (std::size_t i = 0; i < joints_.size(); ++i)
    {
      there = there && joints_[i].getPosition() == targets[i];
      joints_[i].setCommand(targets[i]);
    }
    RealtimeGoalHandlePtr goal;
    active_goal_.get(goal);
    if (goal)
    {
      goal->preallocated_feedback_->header.stamp = time;
      goal->setFeedback(goal->preallocated_feedback_);
      if (there)
      {
        goal->preallocated_result_->error_code = Result::SUCCESSFUL;
        goal->setSucceeded(goal->preallocated_result_);
        active_goal_.set(RealtimeGoalHandlePtr());
      }
    }
    if (state_publisher_->trylock())
    {
      state_publisher_->msg_.header.stamp = time;
      for (std::size_t i = 0; i < joints_.size(); ++i)
      {
        state_publisher_->msg_.desired.positions[i] = targets[i];
        state_publisher_->msg_.actual.positions[i] = joints_[i].getPosition();
      }
      state_publisher_->unlockAndPublish();
    }
  }

private:
  typedef realtime_tools::RealtimePublisher<control_msgs::JointTrajectoryControllerState> StatePublisher;

  void goalCB(GoalHandle gh)
  {
    const control_msgs::FollowJointTrajectoryGoal& goal = *gh.getGoal();
    Result result;
    if (!isRunning())
    {
      result.error_code = Result::INVALID_GOAL;
      result.error_string = "The controller is not running.";
      gh.setRejected(result);
      return;
    }
    if (goal.trajectory.joint_names != joint_names_ || goal.trajectory.points.empty() ||
        goal.trajectory.points.back().positions.size() != joints_.size())
    {
      result.error_code = Result::INVALID_JOINTS;
      gh.setRejected(result);
      return;
    }
    RealtimeGoalHandlePtr rt_goal(new RealtimeGoalHandle(gh));
    gh.setAccepted();
    targets_.writeFromNonRT(goal.trajectory.points.back().positions);
    latest_goal_ = rt_goal;
    active_goal_.set(rt_goal);
    goal_handle_timer_ =
        controller_nh_.createTimer(ros::Duration(0.01), &RealtimeGoalHandle::runNonRealtime, rt_goal);
  }

  void cancelCB(GoalHandle gh)
  {
    RealtimeGoalHandlePtr goal;
    active_goal_.get(goal);
    if (goal && goal->gh_ == gh)
    {
      active_goal_.set(RealtimeGoalHandlePtr());
      goal->gh_.setCanceled();
    }
  }

  void commandCB(const std_msgs::Float64MultiArrayConstPtr& msg)
  {
    if (msg->data.size() != joints_.size())
    {
      ROS_ERROR_STREAM("A command needs " << joints_.size() << " values, not " << msg->data.size() << ".");
      return;
    }
    targets_.writeFromNonRT(msg->data);
  }

  std::vector<std::string> joint_names_;
  std::vector<hardware_interface::JointHandle> joints_;
  realtime_tools::RealtimeBuffer<std::vector<double>> targets_;
  /// The goal that the loop is to end, until it has.
  realtime_tools::RealtimeBox<RealtimeGoalHandlePtr> active_goal_;
  /// The latest goal, kept until the next (the timer holds it weakly), so that its ending reaches the client.
  RealtimeGoalHandlePtr latest_goal_;
  std::unique_ptr<StatePublisher> state_publisher_;
  ros::NodeHandle controller_nh_;
  ros::Subscriber command_sub_;
  std::unique_ptr<ActionServer> action_server_;
  ros::Timer goal_handle_timer_;
};

}  // namespace controller_manager_test

PLUGINLIB_EXPORT_CLASS(controller_manager_test::GoalController, controller_interface::ControllerBase)
