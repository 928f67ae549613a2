#include "simulated_arm.h"

#include <kestrel_controllers/speed_scaling_state_controller.h>

#include <gtest/gtest.h>
#include <std_msgs/Float64.h>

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
  ASSERT_TRUE(arm.setUp(controller, root, nh, claims));
  ASSERT_EQ(claims.size(), 1u);
  EXPECT_EQ(claims[0].hardware_interface, "kestrel_controllers::SpeedScalingInterface");
  EXPECT_TRUE(claims[0].resources.empty());

  for (int i = 0; i < 100 && sub.getNumPublishers() == 0; ++i)
  {
    ros::WallDuration(0.05).sleep();
  }
  arm.run(controller);
  ros::WallDuration(1.0).sleep();
  arm.setScaling(0.0);
  ros::WallDuration(0.2).sleep();

  std::lock_guard<std::mutex> lock(mutex);
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received.front(), 0.42);
  EXPECT_EQ(received.back(), 0.0);
  EXPECT_NEAR(received.size(), 60, 10);  // 1.2 s at 50 Hz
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
    EXPECT_FALSE(arm.setUp(controller, root, nh, claims));
  }
}
}  // namespace
