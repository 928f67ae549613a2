#ifndef KESTREL_RTDE_DRIVER_ROS_TOOL_FRAME_H
#define KESTREL_RTDE_DRIVER_ROS_TOOL_FRAME_H

#include <kestrel_rtde_driver/types.h>

#include <geometry_msgs/TransformStamped.h>
#include <ros/time.h>
#include <tf2/LinearMath/Vector3.h>

namespace kestrel_driver
{
/// Sets the transform's stamp, translation and rotation from a TCP pose x, y, z, rx, ry, rz (rotation vector); a
/// rotation vector too short (or NaN) to give an axis is no rotation. Keeps the frame names. Real-time safe.
void setToolPose(const vector6d_t& tcp_pose, const ros::Time& stamp, geometry_msgs::TransformStamped& transform);

/// Turns a wrench fx, fy, fz, tx, ty, tz in base axes into the axes of the tool whose orientation is rotation;
/// force and torque receive its two halves. Real-time safe.
void turnIntoToolFrame(const geometry_msgs::Quaternion& rotation, vector6d_t& wrench, tf2::Vector3& force,
                       tf2::Vector3& torque);
}  // namespace kestrel_driver

#endif
