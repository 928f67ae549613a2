/*
 * Publishes the robot's speed scaling factor on the "speed_scaling" topic at a configured rate.
 * Loading fails unless the rate and the handle are usable, which lets update() read the factor
 * without further checks. starting() restarts the rate before the updates begin.
 */
#include <kestrel_controllers/speed_scaling_state_controller.h>

#include <pluginlib/class_list_macros.hpp>

#include <cmath>

namespace kestrel_controllers
{
bool SpeedScalingStateController::init(SpeedScalingInterface* hw, ros::NodeHandle& root_nh,
                                       ros::NodeHandle& controller_nh)
{
  double publish_rate = 0.0;
  // Written as a negation so that NaN is refused along with zero and negative rates.
  if (!controller_nh.getParam("publish_rate", publish_rate) || !(publish_rate > 0.0))
  {
    ROS_ERROR_STREAM("Parameter '" << controller_nh.resolveName("publish_rate")
                                   << "' must give the publishing rate in Hz (a number above zero).");
    return false;
  }
  try
  {
    handle_ = hw->getHandle("speed_scaling_factor");
  }
  catch (const hardware_interface::HardwareInterfaceException& e)
  {
    ROS_ERROR_STREAM("The robot offers no speed scaling to publish: " << e.what());
    return false;
  }
  // update() dereferences this pointer every cycle, so a null one has to stop the load here.
  if (handle_.getScalingFactor() == nullptr)
  {
    ROS_ERROR("The robot's speed-scaling handle 'speed_scaling_factor' points nowhere.");
    return false;
  }
  rate_ = PublishRate(publish_rate);
  publisher_ = std::make_unique<realtime_tools::RealtimePublisher<std_msgs::Float64>>(root_nh, "speed_scaling", 4);
  return true;
}

void SpeedScalingStateController::starting(const ros::Time& /*time*/)
{
  rate_.restart();
}

void SpeedScalingStateController::update(const ros::Time& time, const ros::Duration& /*period*/)
{
  // A value that is not finite is no speed; the next finite one is published in its place.
  const double scaling = *handle_.getScalingFactor();
  // The lock is tried last, because once taken it must be released by unlockAndPublish(). A busy
  // publisher costs this cycle's message but never blocks the loop.
  if (std::isfinite(scaling) && rate_.due(time) && publisher_->trylock())
  {
    publisher_->msg_.data = scaling;
    publisher_->unlockAndPublish();
    rate_.published(time);
  }
}
}  // namespace kestrel_controllers

PLUGINLIB_EXPORT_CLASS(kestrel_controllers::SpeedScalingStateController, controller_interface::ControllerBase)
