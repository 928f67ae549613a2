#ifndef KESTREL_RTDE_DRIVER_ROS_ROBOT_STATUS_REPORT_H
#define KESTREL_RTDE_DRIVER_ROS_ROBOT_STATUS_REPORT_H

#include <kestrel_rtde_driver/ros/health_snapshot.h>

#include <industrial_msgs/RobotStatus.h>

namespace kestrel_driver
{
/// Fills the ROS-Industrial robot status (all but the header) from a snapshot: from the robot mode, safety mode,
/// runtime state, the joints' motion and whether the control program runs. Without a current sample only
/// motion_possible is known (false). Real-time safe.
void fillRobotStatus(const HealthSnapshot& health, industrial_msgs::RobotStatus& msg);

/// The two statuses tell the same, headers aside. Real-time safe.
bool sameStatus(const industrial_msgs::RobotStatus& a, const industrial_msgs::RobotStatus& b);
}  // namespace kestrel_driver

#endif
