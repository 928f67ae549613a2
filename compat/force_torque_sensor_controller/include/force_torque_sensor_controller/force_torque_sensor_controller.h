#ifndef FORCE_TORQUE_SENSOR_CONTROLLER_FORCE_TORQUE_SENSOR_CONTROLLER_H
#define FORCE_TORQUE_SENSOR_CONTROLLER_FORCE_TORQUE_SENSOR_CONTROLLER_H

#include <memory>
#include <vector>

#include <controller_interface/controller.h>
#include <geometry_msgs/WrenchStamped.h>
#include <hardware_interface/force_torque_sensor_interface.h>
#include <realtime_tools/realtime_publisher.h>
#include <ros/duration.h>
#include <ros/node_handle.h>
#include <ros/time.h>

namespace force_torque_sensor_controller
{
/// Publishes the wrench of every force-torque sensor as geometry_msgs/WrenchStamped on a topic named after the
/// sensor, in the sensor's frame, at the rate of its parameter "publish_rate" (Hz); the loop never waits for it.
class ForceTorqueSensorController
  : public controller_interface::Controller<hardware_interface::ForceTorqueSensorInterface>
{
public:
  /// Reads "publish_rate", takes every sensor and advertises its topic in root_nh's namespace.
  bool init(hardware_interface::ForceTorqueSensorInterface* hw, ros::NodeHandle& root_nh,
            ros::NodeHandle& controller_nh) override;

  /// Makes the first update publish.
  void starting(const ros::Time& time) override;

  /// Publishes each sensor's wrench when due and its publisher is free.
  void update(const ros::Time& time, const ros::Duration& period) override;

private:
  typedef realtime_tools::RealtimePublisher<geometry_msgs::WrenchStamped> Publisher;

  /// The sensors.
  std::vector<hardware_interface::ForceTorqueSensorHandle> sensors_;
  /// One publisher per sensor, in the same order.
  std::vector<std::unique_ptr<Publisher>> publishers_;
  /// Time between two messages of a sensor.
  ros::Duration publish_period_;
  /// When the next messages are due.
  ros::Time next_publish_;
};

}  // namespace force_torque_sensor_controller

#endif  // FORCE_TORQUE_SENSOR_CONTROLLER_FORCE_TORQUE_SENSOR_CONTROLLER_H
