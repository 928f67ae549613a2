#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pluginlib/class_loader.hpp>
#include <ros/ros.h>
#include <sensor_msgs/JointState.h>

#include <controller_interface/controller_base.h>
#include <hardware_interface/joint_state_interface.h>
#include <hardware_interface/robot_hw.h>

namespace
{
using controller_interface::ControllerBase;

/// Joints "b" and "a", registered in that order.
class TwoJointRobot : public hardware_interface::RobotHW
{
public:
  TwoJointRobot()
  {
    joints_.registerHandle(hardware_interface::JointStateHandle("b", &position_[0], &velocity_[0], &effort_[0]));
    joints_.registerHandle(hardware_interface::JointStateHandle("a", &position_[1], &velocity_[1], &effort_[1]));
    registerInterface(&joints_);
  }

private:
  double position_[2] = { 2.0, 1.0 };
  double velocity_[2] = { 0.2, 0.1 };
  double effort_[2] = { 20.0, 10.0 };
  hardware_interface::JointStateInterface joints_;
};

class JointStateControllerTest : public ::testing::Test
{
protected:
  /// The plug-in, set up with publish_rate (nothing set for an invalid value); nullptr if set-up fails.
  pluginlib::UniquePtr<ControllerBase> makeController(const XmlRpc::XmlRpcValue& publish_rate)
  {
    controller_nh_.deleteParam("publish_rate");
    if (publish_rate.valid())
    {
      controller_nh_.setParam("publish_rate", publish_rate);
    }
    pluginlib::UniquePtr<ControllerBase> controller =
        loader_.createUniqueInstance("joint_state_controller/JointStateController");
    ControllerBase::ClaimedResources claims;
    return controller->initRequest(&robot_, root_nh_, controller_nh_, claims) ? std::move(controller) : nullptr;
  }

  pluginlib::ClassLoader<ControllerBase> loader_{ "controller_interface", "controller_interface::ControllerBase" };
  TwoJointRobot robot_;
  ros::NodeHandle root_nh_{ "/jsc_test" };
  ros::NodeHandle controller_nh_{ root_nh_, "joint_state_controller" };
};

TEST_F(JointStateControllerTest, RefusesAMissingOrNonPositiveRate)
{
  for (const XmlRpc::XmlRpcValue& rate :
       { XmlRpc::XmlRpcValue(), XmlRpc::XmlRpcValue(0.0), XmlRpc::XmlRpcValue(-5), XmlRpc::XmlRpcValue("fast") })
  {
    EXPECT_EQ(makeController(rate), nullptr) << rate.toXml();
  }
  EXPECT_NE(makeController(XmlRpc::XmlRpcValue(50)), nullptr) << "an integer rate is fine";
}

TEST_F(JointStateControllerTest, PublishesEveryJointAtTheRate)
{
  std::mutex mutex;
  std::vector<sensor_msgs::JointState> received;
  const ros::Subscriber subscriber = root_nh_.subscribe<sensor_msgs::JointState>(
      "joint_states", 100, [&](const sensor_msgs::JointStateConstPtr& msg) {
        std::lock_guard<std::mutex> lock(mutex);
        received.push_back(*msg);
      });
  const auto messages = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    return received.size();
  };
  const pluginlib::UniquePtr<ControllerBase> controller = makeController(XmlRpc::XmlRpcValue(50.0));
  ASSERT_NE(controller, nullptr);
  for (int i = 0; i < 100 && subscriber.getNumPublishers() == 0; ++i)
  {
    ros::WallDuration(0.05).sleep();
  }

  // A message sent before the publisher has taken in the subscriber's connection is lost, and the waits below would
  // then wait for it in vain: one message through first.
  ASSERT_TRUE(controller->startRequest(ros::Time(50.0)));
  for (int i = 0; i < 500 && messages() == 0; ++i)
  {
    controller->updateRequest(ros::Time(50.0) + ros::Duration(0.02 * i), ros::Duration(0.02));
    ros::WallDuration(0.02).sleep();
  }
  ASSERT_GT(messages(), 0u);
  ASSERT_TRUE(controller->stopRequest(ros::Time(60.0)));
  ros::WallDuration(0.1).sleep();
  {
    std::lock_guard<std::mutex> lock(mutex);
    received.clear();
  }

  // One second at 500 Hz. A message is due every tenth cycle; before each due cycle the test waits until the
  // previous message has arrived, so the publisher's thread is free again however loaded the machine is.
  const ros::Time start(100.0);
  const ros::Duration period(0.02);
  ASSERT_TRUE(controller->startRequest(start));
  const ros::WallTime deadline = ros::WallTime::now() + ros::WallDuration(30.0);
  for (int i = 0; i < 500; ++i)
  {
    if (i % 10 == 0)
    {
      while (messages() < static_cast<std::size_t>(i / 10) && ros::WallTime::now() < deadline)
      {
        ros::WallDuration(0.001).sleep();
      }
    }
    controller->updateRequest(start + ros::Duration(0.002 * i), ros::Duration(0.002));
  }
  while (messages() < 50 && ros::WallTime::now() < deadline)
  {
    ros::WallDuration(0.001).sleep();
  }
  ros::WallDuration(0.1).sleep();  // room for a message too many

  std::lock_guard<std::mutex> lock(mutex);
  ASSERT_EQ(received.size(), 50u);
  const sensor_msgs::JointState& first = received.front();
  EXPECT_EQ(first.name, (std::vector<std::string>{ "a", "b" }));
  EXPECT_EQ(first.position, (std::vector<double>{ 1.0, 2.0 }));
  EXPECT_EQ(first.velocity, (std::vector<double>{ 0.1, 0.2 }));
  EXPECT_EQ(first.effort, (std::vector<double>{ 10.0, 20.0 }));
  // Due times lie a period apart from the start on. A due cycle that finds the publisher's thread holding its lock
  // (as it may, briefly, while it starts up or goes back to waiting) publishes on a later cycle, still before the
  // next due time; so two messages can come closer than a period, but each one belongs to its own due time.
  for (std::size_t i = 0; i < received.size(); ++i)
  {
    const ros::Time due = start + period * static_cast<double>(i);
    EXPECT_GE(received[i].header.stamp, due) << i;
    EXPECT_LT(received[i].header.stamp, due + period) << i;
  }
}

}  // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  ros::init(argc, argv, "joint_state_controller_test");
  ros::AsyncSpinner spinner(1);
  spinner.start();
  return RUN_ALL_TESTS();
}
