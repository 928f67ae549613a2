/*
 * Converts the robot's pose and wrench arrays for ROS: one function turns a pose with a rotation
 * vector into a stamped transform, the other rotates a wrench by the inverse of a given
 * quaternion.
 */
#include <kestrel_rtde_driver/ros/tool_frame.h>

#include <tf2/LinearMath/Quaternion.h>
#include <tf2_geometry_msgs/tf2_geometry_msgs.h>

#include <cmath>

namespace kestrel_driver
{
void setToolPose(const vector6d_t& tcp_pose, const ros::Time& stamp, geometry_msgs::TransformStamped& transform)
{
  const double tcp_angle = std::sqrt(std::pow(tcp_pose[3], 2) + std::pow(tcp_pose[4], 2) + std::pow(tcp_pose[5], 2));
  const tf2::Vector3 rotation_vec(tcp_pose[3], tcp_pose[4], tcp_pose[5]);
  tf2::Quaternion rotation(0.0, 0.0, 0.0, 1.0);
  // A zero vector has no axis to normalize, so the identity stays. For (0, 0, 1.5708) the axis is
  // (0, 0, 1) and the quaternion (0, 0, 0.7071, 0.7071).
  if (tcp_angle > 1e-16)
  {
    rotation.setRotation(rotation_vec.normalized(), tcp_angle);
  }
  transform.header.stamp = stamp;
  transform.transform.translation.x = tcp_pose[0];
  transform.transform.translation.y = tcp_pose[1];
  transform.transform.translation.z = tcp_pose[2];
  transform.transform.rotation = tf2::toMsg(rotation);
}

void turnIntoToolFrame(const geometry_msgs::Quaternion& rotation, vector6d_t& wrench, tf2::Vector3& force,
                       tf2::Vector3& torque)
{
  force.setValue(wrench[0], wrench[1], wrench[2]);
  torque.setValue(wrench[3], wrench[4], wrench[5]);
  tf2::Quaternion rotation_quat;
  tf2::fromMsg(rotation, rotation_quat);
  // With a quarter turn about z, (1, 0, 0) becomes (0, -1, 0). The quaternion must have unit
  // length, since tf2 inverts by conjugation.
  force = tf2::quatRotate(rotation_quat.inverse(), force);
  torque = tf2::quatRotate(rotation_quat.inverse(), torque);
  wrench = { force.x(), force.y(), force.z(), torque.x(), torque.y(), torque.z() };
}
}  // namespace kestrel_driver
