// A controller written as ros_controllers' are (goal_controller.cpp), loaded as a plug-in and driven through its
// action, its command topic and controller switches under the controller manager, with a control loop of its own.
#include <atomic>
#include <cmath>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <actionlib/client/simple_action_client.h>
#include <control_msgs/FollowJointTrajectoryAction.h>
#include <control_msgs/JointTrajectoryControllerState.h>
#include <gtest/gtest.h>
#include <ros/ros.h>
#include <std_msgs/Float64MultiArray.h>

#include <controller_manager/controller_manager.h>
#include <hardware_interface/joint_command_interface.h>
#include <hardware_interface/joint_state_interface.h>
#include <hardware_interface/robot_hw.h>

namespace
{
using actionlib::SimpleClientGoalState;
typedef actionlib::SimpleActionClient<control_msgs::FollowJointTrajectoryAction> Client;
typedef std::vector<double> Positions;

/// Two joints, j1 and j2, that move towards their position commands by up to 0.01 per cycle, so that a goal takes
/// several cycles (and feedback goes out before its result).
class Arm : public hardware_interface::RobotHW
{
public:
  Arm()
  {
    for (std::size_t i = 0; i < 2; ++i)
    {
      const hardware_interface::JointStateHandle joint(names_[i], &position_[i], &velocity_[i], &effort_[i]);
      states_.registerHandle(joint);
      commands_.registerHandle(hardware_interface::JointHandle(joint, &command_[i]));
    }
    registerInterface(&states_);
    registerInterface(&commands_);
  }

  void write(const ros::Time& /*time*/, const ros::Duration& /*period*/) override
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < 2; ++i)
    {
      const double step = 0.01;
      const double left = command_[i] - position_[i];
      position_[i] = std::abs(left) <= step ? command_[i] : position_[i] + std::copysign(step, left);
    }
  }

  Positions position()
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return Positions(position_, position_ + 2);
  }

private:
  const std::string names_[2] = { "j1", "j2" };
  double position_[2] = { 0.5, -0.5 };
  double velocity_[2] = {};
  double effort_[2] = {};
  double command_[2] = { 0.5, -0.5 };
  hardware_interface::JointStateInterface states_;
  hardware_interface::PositionJointInterface commands_;
  std::mutex mutex_;
};

/// True once done() holds, checked every 10 ms for up to 10 s.
bool eventually(const std::function<bool()>& done)
{
  for (int i = 0; i < 1000; ++i)
  {
    if (done())
    {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

/// The arm under a controller manager in /goal_test, cycled at 500 Hz on a thread of its own.
class GoalControllerTest : public ::testing::Test
{
protected:
  GoalControllerTest() : cm_(&arm_, ros::NodeHandle("/goal_test"))
  {
    spinner_.start();
    loop_ = std::thread([this] {
      ros::Time last = ros::Time::now();
      while (running_)
      {
        const ros::Time now = ros::Time::now();
        arm_.read(now, now - last);
        cm_.update(now, now - last);
        arm_.write(now, now - last);
        last = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  }

  ~GoalControllerTest() override
  {
    running_ = false;
    loop_.join();
  }

  /// A goal for the arm's joints that ends at positions.
  static control_msgs::FollowJointTrajectoryGoal goalTo(const Positions& positions)
  {
    control_msgs::FollowJointTrajectoryGoal goal;
    goal.trajectory.joint_names = { "j1", "j2" };
    goal.trajectory.points.resize(1);
    goal.trajectory.points[0].positions = positions;
    goal.trajectory.points[0].time_from_start = ros::Duration(0.1);
    return goal;
  }

  Arm arm_;
  controller_manager::ControllerManager cm_;
  ros::AsyncSpinner spinner_{ 2 };
  std::atomic<bool> running_{ true };
  std::thread loop_;
};

TEST_F(GoalControllerTest, ControllerOverridingOneInitLoadsAndRefusesBadParameters)
{
  EXPECT_TRUE(cm_.loadController("arm"));
  EXPECT_FALSE(cm_.loadController("no_joints"));
}

TEST_F(GoalControllerTest, GoalsCommandsAndSwitchesWorkAsTheyDoUnderRosControl)
{
  ASSERT_TRUE(cm_.loadController("arm"));
  ros::NodeHandle nh;
  Client client("/goal_test/arm/follow_joint_trajectory", true);
  ASSERT_TRUE(client.waitForServer(ros::Duration(10.0)));

  // Stopped: a goal is refused.
  client.sendGoal(goalTo({ 0.1, 0.2 }));
  ASSERT_TRUE(client.waitForResult(ros::Duration(10.0)));
  EXPECT_EQ(SimpleClientGoalState::REJECTED, client.getState().state_);
  EXPECT_EQ(control_msgs::FollowJointTrajectoryResult::INVALID_GOAL, client.getResult()->error_code);

  ASSERT_TRUE(cm_.switchController({ "arm" }, {}, 2));
  EXPECT_EQ(Positions({ 0.5, -0.5 }), arm_.position()) << "a start holds the joints where they are";

  // Running: a goal is carried out and ended from the loop, with feedback on the way.
  std::atomic<int> feedback{ 0 };
  client.sendGoal(goalTo({ 0.1, 0.2 }), Client::SimpleDoneCallback(), Client::SimpleActiveCallback(),
                  [&](const control_msgs::FollowJointTrajectoryFeedbackConstPtr&) { ++feedback; });
  ASSERT_TRUE(client.waitForResult(ros::Duration(10.0)));
  EXPECT_EQ(SimpleClientGoalState::SUCCEEDED, client.getState().state_);
  EXPECT_EQ(control_msgs::FollowJointTrajectoryResult::SUCCESSFUL, client.getResult()->error_code);
  EXPECT_EQ(Positions({ 0.1, 0.2 }), arm_.position());
  EXPECT_GT(feedback, 0);

  // A restart of the running controller goes through and holds the joints again.
  EXPECT_TRUE(cm_.switchController({ "arm" }, { "arm" }, 2));
  EXPECT_TRUE(cm_.getControllerByName("arm")->isRunning());
  EXPECT_EQ(Positions({ 0.1, 0.2 }), arm_.position());

  // The command topic, as the forward command controllers take it, and the state published from the loop.
  control_msgs::JointTrajectoryControllerStateConstPtr state;
  std::mutex state_mutex;
  ros::Subscriber state_sub = nh.subscribe<control_msgs::JointTrajectoryControllerState>(
      "/goal_test/arm/state", 1, [&](const control_msgs::JointTrajectoryControllerStateConstPtr& msg) {
        std::lock_guard<std::mutex> lock(state_mutex);
        state = msg;
      });
  ros::Publisher command = nh.advertise<std_msgs::Float64MultiArray>("/goal_test/arm/command", 1);
  std_msgs::Float64MultiArray values;
  values.data = { -0.3, 0.7 };
  EXPECT_TRUE(eventually([&] {
    command.publish(values);
    return arm_.position() == values.data;
  }));
  EXPECT_TRUE(eventually([&] {
    std::lock_guard<std::mutex> lock(state_mutex);
    return state && state->actual.positions == values.data;
  }));
  std::lock_guard<std::mutex> lock(state_mutex);
  EXPECT_EQ((std::vector<std::string>{ "j1", "j2" }), state->joint_names);
}

}  // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  ros::init(argc, argv, "goal_controller_test");
  ros::NodeHandle nh;
  return RUN_ALL_TESTS();
}
