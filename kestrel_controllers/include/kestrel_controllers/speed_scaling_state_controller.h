#ifndef KESTREL_CONTROLLERS_SPEED_SCALING_STATE_CONTROLLER_H
#define KESTREL_CONTROLLERS_SPEED_SCALING_STATE_CONTROLLER_H

#include <kestrel_controllers/publish_rate.h>
#include <kestrel_controllers/speed_scaling_interface.h>

#include <controller_interface/controller.h>
#include <realtime_tools/realtime_publisher.h>
#include <std_msgs/Float64.h>

#include <memory>

namespace kestrel_controllers
{
/// Publishes the robot's speed scaling (handle "speed_scaling_factor") on "speed_scaling" in the robot's namespace,
/// at "publish_rate" Hz. It claims nothing, so it runs beside any other controller.
class SpeedScalingStateController : public controller_interface::Controller<SpeedScalingInterface>
{
public:
  using controller_interface::Controller<SpeedScalingInterface>::init;
  /// Finds the handle and reads the rate; false, after an ERROR, when either is missing. Not real-time safe.
  bool init(SpeedScalingInterface* hw, ros::NodeHandle& root_nh, ros::NodeHandle& controller_nh) override;
  /// Publishes at the next update. Real-time safe.
  void starting(const ros::Time& time) override;
  /// Publishes when the rate says so and the publisher is free. Real-time safe.
  void update(const ros::Time& time, const ros::Duration& period) override;

private:
  /// The hardware's speed scaling that is published.
  SpeedScalingHandle handle_;
  /// Publishes "speed_scaling" without blocking the loop.
  std::unique_ptr<realtime_tools::RealtimePublisher<std_msgs::Float64>> publisher_;
  /// When the next message is due.
  PublishRate rate_;
};
}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_SPEED_SCALING_STATE_CONTROLLER_H
