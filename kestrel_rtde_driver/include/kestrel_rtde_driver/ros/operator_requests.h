#ifndef KESTREL_RTDE_DRIVER_ROS_OPERATOR_REQUESTS_H
#define KESTREL_RTDE_DRIVER_ROS_OPERATOR_REQUESTS_H

#include <kestrel_rtde_driver/kestrel/robot_driver.h>

#include <ur_msgs/SetIO.h>

#include <string>

namespace kestrel_driver
{
// What the operator's services and topic ask of the robot. Each takes the driver, or null while there is none, and
// answers false for a request it did not carry out; the services' refusals log a WARN with the request's values and
// the reason. None is real-time safe: each waits for the robot.

/// "set_speed_slider": sets the speed slider, 0.01 to 1.0 (NaN is refused).
bool requestSpeedSlider(RobotDriver* driver, double fraction);

/// "set_io": sets digital output pin 0-7 (standard), 8-15 (configurable) or 16-17 (tool) on for any state but 0 (a
/// NaN is on, -0 off), or standard analog output pin to state as a fraction of its range.
bool requestIO(RobotDriver* driver, const ur_msgs::SetIORequest& request);

/// "script_command": sends the text to the robot, ending in a newline; logs the outcome.
bool requestScript(RobotDriver* driver, const std::string& text);
}  // namespace kestrel_driver

#endif
