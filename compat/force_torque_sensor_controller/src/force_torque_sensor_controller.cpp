/*
 * Pairs each force-torque sensor with a realtime publisher at the same index during set-up, and
 * copies the sensor values into the messages on the loop. starting() sets the first due time, and
 * update() does nothing until that time is reached, then moves it on. Sending is left to the
 * publishers' own threads, so the loop only tries their locks.
 */
#include <force_torque_sensor_controller/force_torque_sensor_controller.h>

#include <algorithm>
#include <string>

#include <pluginlib/class_list_macros.hpp>
#include <ros/console.h>

namespace force_torque_sensor_controller
{
namespace
{
/// Copies a sensor's three values into a vector message; a sensor without them leaves it at zero.
void copyVector(const double* values, geometry_msgs::Vector3& vector)
{
  if (values != nullptr)
  {
    vector.x = values[0];
    vector.y = values[1];
    vector.z = values[2];
  }
}

}  // namespace

bool ForceTorqueSensorController::init(hardware_interface::ForceTorqueSensorInterface* hw, ros::NodeHandle& root_nh,
                                       ros::NodeHandle& controller_nh)
{
  double rate = 0.0;
  // Written as a negated comparison so that NaN is refused along with zero and negative rates.
  if (!controller_nh.getParam("publish_rate", rate) || !(rate > 0.0))
  {
    ROS_ERROR_STREAM("Parameter '" << controller_nh.resolveName("publish_rate")
                                   << "' must be set to the publishing rate in Hz, above 0.");
    return false;
  }
  publish_period_ = ros::Duration(1.0 / rate);
  for (const std::string& name : hw->getNames())
  {
    sensors_.push_back(hw->getHandle(name));
    publishers_.push_back(std::make_unique<Publisher>(root_nh, name, 4));
    // The publisher's thread already runs, so the message is changed under its lock. The frame is
    // set once here; update() leaves it alone.
    publishers_.back()->lock();
    publishers_.back()->msg_.header.frame_id = sensors_.back().getFrameId();
    publishers_.back()->unlock();
  }
  return true;
}

void ForceTorqueSensorController::starting(const ros::Time& time)
{
  next_publish_ = time;
}

void ForceTorqueSensorController::update(const ros::Time& time, const ros::Duration& /*period*/)
{
  // At 10 Hz with messages due at 50.0, a cycle at 50.004 publishes and sets the next due time to
  // 50.1, not 50.104.
  if (time < next_publish_)
  {
    return;
  }
  for (std::size_t i = 0; i < sensors_.size(); ++i)
  {
    Publisher& publisher = *publishers_[i];
    // A sensor whose publisher is busy loses this message: the due time advances for all sensors
    // together.
    if (publisher.trylock())
    {
      publisher.msg_.header.stamp = time;
      copyVector(sensors_[i].getForce(), publisher.msg_.wrench.force);
      copyVector(sensors_[i].getTorque(), publisher.msg_.wrench.torque);
      publisher.unlockAndPublish();
    }
  }
  // Due times keep to the rate on average; a loop slower than the rate publishes every cycle.
  next_publish_ = std::max(next_publish_ + publish_period_, time);
}

}  // namespace force_torque_sensor_controller

PLUGINLIB_EXPORT_CLASS(force_torque_sensor_controller::ForceTorqueSensorController,
                       controller_interface::ControllerBase)
