#ifndef KESTREL_RTDE_DRIVER_ROS_DRIVER_FACTORY_H
#define KESTREL_RTDE_DRIVER_ROS_DRIVER_FACTORY_H

#include <kestrel_rtde_driver/kestrel/driver_settings.h>
#include <kestrel_rtde_driver/kestrel/robot_driver.h>

#include <functional>
#include <memory>

namespace kestrel_driver
{
/// Builds the driver from its settings; throws as KestrelDriver's constructor does.
using DriverFactory = std::function<std::unique_ptr<RobotDriver>(DriverSettings)>;

/// The factory of the real driver, a KestrelDriver: connects to the robot. Not real-time safe: connects and waits
/// for the robot.
std::unique_ptr<RobotDriver> connectDriver(DriverSettings settings);
}  // namespace kestrel_driver

#endif
