#include "simulated_arm.h"

#include <kestrel_controllers/speed_scaling_state_controller.h>

#include <gtest/gtest.h>
#include <std_msgs/Float64.h>

#include <limits>
#include <mutex>
#include <vector>

namespace
{
const std::vector<std::string> joints = { "shoulder", "elbow" };

/// The topic "speed_scaling" below a namespace, with every value received on it.
class ScalingTopic
{
public:
  explicit ScalingTopic(ros::NodeHandle& root)
    : subscriber_(root.subscribe("speed_scaling", 100, &ScalingTopic::receive, this))
  {
  }

  /// Waits up to 5 s for a publisher to connect.
  void waitForPublisher() const
  {
    for (int i = 0; i < 100 && subscriber_.getNumPublishers() == 0; ++i)
    {
      ros::WallDuration(0.05).sleep();
    }
  }

  /// The values received so far, oldest first.
  std::vector<double> values() const
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_;
  }

private:
  void receive(const std_msgs::Float64ConstPtr& msg)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    values_.push_back(msg->data);
  }

  mutable std::mutex mutex_;
  std::vector<double> values_;
  ros::Subscriber subscriber_;
};

TEST(SpeedScalingStateController, PublishesTheScalingAtItsRateAndClaimsNothing)
{
  ros::NodeHandle root;
  ros::NodeHandle nh("/speed_scaling_state_controller");
  nh.setParam("publish_rate", 50.0);
  ScalingTopic topic(root);

  kestrel_controllers::SpeedScalingStateController controller;
  SimulatedArm arm(joints);
  arm.setScaling(0.42);
  controller_interface::ControllerBase::ClaimedResources claims;
  ASSERT_TRUE(static_cast<controller_interface::ControllerBase&>(controller).initRequest(&arm, root, nh, claims));
  ASSERT_EQ(claims.size(), 1u);
  EXPECT_EQ(claims[0].hardware_interface, "kestrel_controllers::SpeedScalingInterface");
  EXPECT_TRUE(claims[0].resources.empty());

  topic.waitForPublisher();
  arm.run(controller);
  ros::WallDuration(1.0).sleep();
  arm.setScaling(0.0);
  ros::WallDuration(0.2).sleep();

  const std::vector<double> received = topic.values();
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received.front(), 0.42);
  EXPECT_EQ(received.back(), 0.0);
  EXPECT_NEAR(received.size(), 60, 10);  // 1.2 s at 50 Hz
}

TEST(SpeedScalingStateController, ScalingThatIsNotFiniteIsNeverPublished)
{
  ros::NodeHandle root("/not_finite");
  ros::NodeHandle nh("/not_finite/speed_scaling_state_controller");
  nh.setParam("publish_rate", 100.0);
  ScalingTopic topic(root);

  kestrel_controllers::SpeedScalingStateController controller;
  SimulatedArm arm(joints);
  arm.setScaling(std::numeric_limits<double>::quiet_NaN());
  controller_interface::ControllerBase::ClaimedResources claims;
  ASSERT_TRUE(static_cast<controller_interface::ControllerBase&>(controller).initRequest(&arm, root, nh, claims));
  topic.waitForPublisher();
  arm.run(controller);
  ros::WallDuration(0.3).sleep();
  arm.setScaling(0.7);
  ros::WallDuration(0.2).sleep();
  arm.setScaling(std::numeric_limits<double>::infinity());
  ros::WallDuration(0.2).sleep();

  const std::vector<double> received = topic.values();
  ASSERT_FALSE(received.empty());
  for (double value : received)
  {
    EXPECT_EQ(value, 0.7);
  }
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
    EXPECT_FALSE(static_cast<controller_interface::ControllerBase&>(controller).initRequest(&arm, root, nh, claims));
  }
}
}  // namespace
