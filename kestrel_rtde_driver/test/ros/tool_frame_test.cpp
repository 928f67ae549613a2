// The TCP pose as a transform, and the wrench in the tool's axes.
#include <kestrel_rtde_driver/ros/tool_frame.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using kestrel_driver::vector6d_t;

// The two functions are tested as a chain: the rotation that setToolPose writes is the one that
// turnIntoToolFrame reads, so their order in the loop matters.
TEST(ToolFrame, PoseBecomesATransformAndTheWrenchTurnsIntoTheToolFrame)
{
  // Sine and cosine of 45 degrees: a quarter turn has half its angle in the quaternion, hence z =
  // w = sqrt(0.5).
  const double half = std::sqrt(0.5);
  struct Case
  {
    const char* name;
    vector6d_t pose;
    std::array<double, 4> quaternion;  // x, y, z, w
    vector6d_t wrench;                 // as the robot reports it
    vector6d_t tool_wrench;            // in the tool frame
    // The default would hide the cases near zero, where 1e-16 and 0 must be told apart; those set
    // 1e-20.
    double tolerance = 1e-12;          // of the quaternion
  };
  // Length 1e-16 still counts as no rotation, while 2e-16 gives x = sin(1e-16) = 1e-16. In the
  // quarter turn the tool's x axis points along the robot's y, so a force of (1, 0, 0) reads (0,
  // -1, 0) in the tool and a torque of (0, 1, 0) reads (1, 0, 0).
  const std::vector<Case> cases = {
    { "no rotation", { 1, 2, 3, 0, 0, 0 }, { 0, 0, 0, 1 }, { 1, 2, 3, 4, 5, 6 }, { 1, 2, 3, 4, 5, 6 } },
    { "rotation vector of length 1e-16 is none", { 0, 0, 0, 1e-16, 0, 0 }, { 0, 0, 0, 1 }, { 0, 1, 0, 0, 0, 1 },
      { 0, 1, 0, 0, 0, 1 }, 1e-20 },
    { "NaN rotation vector is none", { 0, 0, 0, std::nan(""), 0, 0 }, { 0, 0, 0, 1 }, { 1, 0, 0, 0, 0, 0 },
      { 1, 0, 0, 0, 0, 0 } },
    { "2e-16 about x is a rotation", { 0, 0, 0, 2e-16, 0, 0 }, { 1e-16, 0, 0, 1 }, { 0, 0, 1, 0, 0, 0 },
      { 0, 0, 1, 0, 0, 0 }, 1e-20 },
    { "quarter turn about z", { 0.5, 0, 0.2, 0, 0, M_PI / 2 }, { 0, 0, half, half }, { 1, 0, 0, 0, 1, 0 },
      { 0, -1, 0, 1, 0, 0 } },
    { "half turn about x", { 0, 0, 0, M_PI, 0, 0 }, { 1, 0, 0, 0 }, { 0, 0, 1, 0, 2, 0 }, { 0, 0, -1, 0, -2, 0 } },
  };
  for (const Case& c : cases)
  {
    geometry_msgs::TransformStamped tcp_transform;
    // Set beforehand to prove that setToolPose leaves the frame name alone.
    tcp_transform.child_frame_id = "tool0_controller";
    // A copy, because the wrench is turned in place.
    vector6d_t wrench = c.wrench;
    tf2::Vector3 force;
    tf2::Vector3 torque;
    kestrel_driver::setToolPose(c.pose, ros::Time(7.25), tcp_transform);
    kestrel_driver::turnIntoToolFrame(tcp_transform.transform.rotation, wrench, force, torque);
    const geometry_msgs::Transform& transform = tcp_transform.transform;
    EXPECT_EQ(tcp_transform.header.stamp, ros::Time(7.25)) << c.name;
    EXPECT_EQ(tcp_transform.child_frame_id, "tool0_controller") << c.name;
    EXPECT_EQ(transform.translation.x, c.pose[0]) << c.name;
    EXPECT_EQ(transform.translation.y, c.pose[1]) << c.name;
    EXPECT_EQ(transform.translation.z, c.pose[2]) << c.name;
    EXPECT_NEAR(transform.rotation.x, c.quaternion[0], c.tolerance) << c.name;
    EXPECT_NEAR(transform.rotation.y, c.quaternion[1], c.tolerance) << c.name;
    EXPECT_NEAR(transform.rotation.z, c.quaternion[2], c.tolerance) << c.name;
    EXPECT_NEAR(transform.rotation.w, c.quaternion[3], c.tolerance) << c.name;
    for (size_t i = 0; i < 6; ++i)
    {
      EXPECT_NEAR(wrench[i], c.tool_wrench[i], 1e-12) << c.name << ", element " << i;
    }
    // Both vectors must repeat the turned wrench exactly, not the reported one.
    EXPECT_EQ(force, tf2::Vector3(wrench[0], wrench[1], wrench[2])) << c.name;
    EXPECT_EQ(torque, tf2::Vector3(wrench[3], wrench[4], wrench[5])) << c.name;
  }
}
