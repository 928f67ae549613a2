#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <geometry_msgs/WrenchStamped.h>
#include <gtest/gtest.h>
#include <pluginlib/class_loader.hpp>
#include <ros/ros.h>

#include <controller_interface/controller_base.h>
#include <hardware_interface/force_torque_sensor_interface.h>
#include <hardware_interface/robot_hw.h>

namespace
{
using controller_interface::ControllerBase;

/// Sensor "wrench" in frame "tool0" and sensor "wrist" in "flange", which measures forces only.
class TwoSensorRobot : public hardware_interface::RobotHW
{
public:
  TwoSensorRobot()
  {
    sensors_.registerHandle(hardware_interface::ForceTorqueSensorHandle("wrench", "tool0", force_, torque_));
    sensors_.registerHandle(hardware_interface::ForceTorqueSensorHandle("wrist", "flange", torque_, nullptr));
    registerInterface(&sensors_);
  }

private:
  double force_[3] = { 1.0, 2.0, 3.0 };
  double torque_[3] = { 0.1, 0.2, 0.3 };
  hardware_interface::ForceTorqueSensorInterface sensors_;
};

TEST(ForceTorqueSensorControllerTest, PublishesEachSensorOnItsNameInItsFrameAtTheRate)
{
  pluginlib::ClassLoader<ControllerBase> loader("controller_interface", "controller_interface::ControllerBase");
  TwoSensorRobot robot;
  ros::NodeHandle root_nh("/ft_test");
  ros::NodeHandle controller_nh(root_nh, "ft");
  ControllerBase::ClaimedResources claims;
  const pluginlib::UniquePtr<ControllerBase> controller =
      loader.createUniqueInstance("force_torque_sensor_controller/ForceTorqueSensorController");
  EXPECT_FALSE(controller->initRequest(&robot, root_nh, controller_nh, claims)) << "publish_rate is required";

  std::mutex mutex;
  std::map<std::string, std::vector<geometry_msgs::WrenchStamped>> received;
  std::vector<ros::Subscriber> subscribers;
  for (const std::string topic : { "wrench", "wrist" })
  {
    subscribers.push_back(root_nh.subscribe<geometry_msgs::WrenchStamped>(
        topic, 100, [&, topic](const geometry_msgs::WrenchStampedConstPtr& msg) {
          std::lock_guard<std::mutex> lock(mutex);
          received[topic].push_back(*msg);
        }));
  }
  controller_nh.setParam("publish_rate", 10.0);
  const pluginlib::UniquePtr<ControllerBase> publishing =
      loader.createUniqueInstance("force_torque_sensor_controller/ForceTorqueSensorController");
  ASSERT_TRUE(publishing->initRequest(&robot, root_nh, controller_nh, claims));
  for (int i = 0; i < 100 && (subscribers[0].getNumPublishers() == 0 || subscribers[1].getNumPublishers() == 0); ++i)
  {
    ros::WallDuration(0.05).sleep();
  }

  const auto fewest = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    return std::min(received["wrench"].size(), received["wrist"].size());
  };
  // Until the previous message of each sensor has arrived, or for a while if one was skipped (see below).
  std::size_t arrived = 0;
  const auto awaitNext = [&] {
    const ros::WallTime give_up = ros::WallTime::now() + ros::WallDuration(2.0);
    while (fewest() <= arrived && ros::WallTime::now() < give_up)
    {
      ros::WallDuration(0.001).sleep();
    }
    arrived = fewest();
  };
  // Half a second at 500 Hz. A message is due every 50th cycle; before each due cycle the test waits until the
  // previous ones have arrived, so the publishers' threads are free again however loaded the machine is.
  const ros::Time start(50.0);
  ASSERT_TRUE(publishing->startRequest(start));
  for (int i = 0; i < 250; ++i)
  {
    if (i > 0 && i % 50 == 0)
    {
      awaitNext();
    }
    publishing->updateRequest(start + ros::Duration(0.002 * i), ros::Duration(0.002));
  }
  awaitNext();

  std::lock_guard<std::mutex> lock(mutex);
  for (const std::string topic : { "wrench", "wrist" })
  {
    // A due cycle that finds a publisher's thread holding its lock (briefly, while it starts up or goes back to
    // waiting) skips that sensor's message: one may be missing, never one too many, and each message carries the
    // time of a due cycle of its own.
    const std::vector<geometry_msgs::WrenchStamped>& messages = received[topic];
    ASSERT_GE(messages.size(), 4u) << topic;
    EXPECT_LE(messages.size(), 5u) << topic;
    for (std::size_t i = 0; i < messages.size(); ++i)
    {
      const double due_times = (messages[i].header.stamp - start).toSec() / 0.1;
      EXPECT_NEAR(due_times, std::round(due_times), 1e-6) << topic << " " << i;
      EXPECT_TRUE(i == 0 || messages[i].header.stamp > messages[i - 1].header.stamp) << topic << " " << i;
    }
  }
  const geometry_msgs::WrenchStamped& wrench = received["wrench"].front();
  EXPECT_EQ(wrench.header.frame_id, "tool0");
  EXPECT_EQ(std::vector<double>({ wrench.wrench.force.x, wrench.wrench.force.y, wrench.wrench.force.z,
                                  wrench.wrench.torque.x, wrench.wrench.torque.y, wrench.wrench.torque.z }),
            (std::vector<double>{ 1.0, 2.0, 3.0, 0.1, 0.2, 0.3 }));
  const geometry_msgs::WrenchStamped& wrist = received["wrist"].front();
  EXPECT_EQ(wrist.header.frame_id, "flange");
  EXPECT_EQ(std::vector<double>({ wrist.wrench.force.x, wrist.wrench.torque.x }), (std::vector<double>{ 0.1, 0.0 }));
}

}  // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  ros::init(argc, argv, "force_torque_sensor_controller_test");
  ros::AsyncSpinner spinner(1);
  spinner.start();
  return RUN_ALL_TESTS();
}
