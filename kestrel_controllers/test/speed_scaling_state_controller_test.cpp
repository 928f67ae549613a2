#include "simulated_arm.h"

#include <kestrel_controllers/speed_scaling_state_controller.h>

#include <gtest/gtest.h>
#include <std_msgs/Float64.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace
{
const std::vector<std::string> joints = { "shoulder", "elbow" };

TEST(SpeedScalingStateController, PublishesTheScalingAtItsRateAndClaimsNothing)
{
  ros::NodeHandle root;
  ros::NodeHandle nh("/speed_scaling_state_controller");
  nh.setParam("publish_rate", 50.0);
  std::mutex mutex;
  std::vector<double> received;
  ros::Subscriber sub = root.subscribe<std_msgs::Float64>("speed_scaling", 100, [&](const std_msgs::Float64ConstPtr& m) {
    std::lock_guard<std::mutex> lock(mutex);
    received.push_back(m->data);
  });

  kestrel_controllers::SpeedScalingStateController controller;
  SimulatedArm arm(joints);
  arm.setScaling(0.42);
  controller_interface::ControllerBase::ClaimedResources claims;
  ASSERT_TRUE(controller.initRequest(&arm, root, nh, claims));
  ASSERT_EQ(claims.size(), 1u);
  EXPECT_EQ(claims[0].hardware_interface, "kestrel_controllers::SpeedScalingInterface");
  EXPECT_TRUE(claims[0].resources.empty());

  const auto messages = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    return received.size();
  };
  for (int i = 0; i < 100 && sub.getNumPublishers() == 0; ++i)
  {
    ros::WallDuration(0.05).sleep();
  }

  // 1.2 s at 500 Hz on the loop's clock, the scaling dropping to 0 after 1 s. A message is due every tenth cycle;
  // before each due cycle the test waits until the previous message has arrived, so the publisher's thread is free
  // again however loaded the machine is, and a busy lock only ever delays a message by a cycle or two.
  const ros::Time start(100.0);
  ASSERT_TRUE(controller.startRequest(start));
  const ros::WallTime deadline = ros::WallTime::now() + ros::WallDuration(30.0);
  for (int i = 0; i <= 600; ++i)
  {
    if (i % 10 == 0)
    {
      while (messages() < static_cast<std::size_t>(i / 10) && ros::WallTime::now() < deadline)
      {
        ros::WallDuration(0.001).sleep();
      }
    }
    if (i == 500)
    {
      arm.setScaling(0.0);
    }
    if (i < 600)
    {
      controller.updateRequest(start + ros::Duration(0.002 * i), ros::Duration(0.002));
    }
  }
  ros::WallDuration(0.1).sleep();  // room for a message too many

  std::lock_guard<std::mutex> lock(mutex);
  ASSERT_EQ(received.size(), 60u);
  EXPECT_EQ(std::count(received.begin(), received.begin() + 50, 0.42), 50);
  EXPECT_EQ(std::count(received.begin() + 50, received.end(), 0.0), 10);
}

TEST(SpeedScalingStateController, RefusesToStartWithoutAPublishRate)
{
  int instance = 0;
  for (double rate : { 0.0, -5.0 })
  {
    ros::NodeHandle root;
    ros::NodeHandle nh("/bad_rate_" + std::to_string(instance++));
    if (rate != 0.0)  // zero: not set at all
    {
      nh.setParam("publish_rate", rate);
    }
    kestrel_controllers::SpeedScalingStateController controller;
    SimulatedArm arm(joints);
    controller_interface::ControllerBase::ClaimedResources claims;
    EXPECT_FALSE(controller.initRequest(&arm, root, nh, claims));
  }
}
}  // namespace
