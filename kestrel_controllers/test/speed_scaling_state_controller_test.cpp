#include "simulated_arm.h"

#include <kestrel_controllers/speed_scaling_state_controller.h>

#include <gtest/gtest.h>
#include <std_msgs/Float64.h>

#include <algorithm>
#include <cmath>
#include <functional>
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

  /// Waits up to 30 s until `count` values have come, running `again` every millisecond meanwhile: the cycle
  /// before, once more, so that a message whose publisher was busy through all of its cycles still goes out.
  void waitFor(std::size_t count, const std::function<void()>& again) const
  {
    const ros::WallTime give_up = ros::WallTime::now() + ros::WallDuration(30.0);
    while (values().size() < count && ros::WallTime::now() < give_up)
    {
      ros::WallDuration(0.001).sleep();
      again();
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

  // 1.2 s at 500 Hz on the loop's clock, the scaling dropping to 0 after 1 s. A message is due every tenth cycle;
  // before each due cycle the test waits until the previous message has arrived, running the cycle before once
  // more meanwhile: the publisher's thread may still hold its lock when the message arrives, through every cycle
  // up to the next due one, however loaded the machine is. A cycle run again at the same time publishes nothing
  // new.
  const ros::Time start(100.0);
  const ros::Duration period(0.002);
  ASSERT_TRUE(controller.startRequest(start));
  for (int i = 0; i <= 600; ++i)
  {
    if (i % 10 == 0)
    {
      topic.waitFor(i / 10, [&] { controller.updateRequest(start + period * (i - 1), period); });
    }
    if (i == 500)
    {
      arm.setScaling(0.0);
    }
    if (i < 600)
    {
      controller.updateRequest(start + period * i, period);
    }
  }
  ros::WallDuration(0.1).sleep();  // room for a message too many

  const std::vector<double> received = topic.values();
  ASSERT_EQ(received.size(), 60u);
  EXPECT_EQ(std::count(received.begin(), received.begin() + 50, 0.42), 50);
  EXPECT_EQ(std::count(received.begin() + 50, received.end(), 0.0), 10);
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

  // Phases of 0.2 s at 500 Hz on the loop's clock: NaN, 0.7, infinity, 0.7 again. After each finite phase the test
  // waits for its message, which also comes after anything the phases before it might have published, running the
  // phase's last cycle once more meanwhile as above.
  const ros::Time start(100.0);
  const ros::Duration period(0.002);
  ASSERT_TRUE(controller.startRequest(start));
  int cycle = 0;
  for (double scaling : { std::numeric_limits<double>::quiet_NaN(), 0.7, std::numeric_limits<double>::infinity(), 0.7 })
  {
    arm.setScaling(scaling);
    const std::size_t before = topic.values().size();
    for (int i = 0; i < 100; ++i, ++cycle)
    {
      controller.updateRequest(start + period * cycle, period);
    }
    if (std::isfinite(scaling))
    {
      topic.waitFor(before + 1, [&] { controller.updateRequest(start + period * (cycle - 1), period); });
    }
  }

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
