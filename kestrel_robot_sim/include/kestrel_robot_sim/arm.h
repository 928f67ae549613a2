#ifndef KESTREL_ROBOT_SIM_ARM_H
#define KESTREL_ROBOT_SIM_ARM_H

#include <array>
#include <cstddef>

namespace kestrel_robot_sim
{
/// Number of joints of the arm.
constexpr size_t kJointCount = 6;

/// One value per joint, in joint order.
using Joints = std::array<double, kJointCount>;

/// Three values of position or force followed by three of rotation or torque.
using Vector6 = std::array<double, 6>;

/// Standard Denavit-Hartenberg parameters of one joint: offset d and length a in metres, twist alpha in radians.
struct DhParameters
{
  double d;
  double a;
  double alpha;
};

constexpr double kPi = 3.14159265358979323846;

/// The arm's geometry, base frame to tool0 (no tool offset).
constexpr std::array<DhParameters, kJointCount> kDhParameters = { {
    { 0.150, 0.0, kPi / 2 },
    { 0.0, -0.400, 0.0 },
    { 0.0, -0.360, 0.0 },
    { 0.120, 0.0, kPi / 2 },
    { 0.100, 0.0, -kPi / 2 },
    { 0.090, 0.0, 0.0 },
} };

/// Every joint turns within plus or minus this many radians.
constexpr double kJointLimit = 2 * kPi;

/// Speed limit of every joint in rad/s, before speed scaling and the slider.
constexpr double kJointSpeedLimit = 2.0;

/// How fast every joint may change its speed, in rad/s^2: velocity following speeds up and brakes no harder.
constexpr double kJointAccelerationLimit = 8.0;

/// Joint positions at start-up unless the command line gives others.
constexpr Joints kDefaultInitialJoints = { 0.0, -1.5708, 1.5708, -1.5708, -1.5708, 0.0 };

/// Standard gravity in m/s^2, for the payload's weight.
constexpr double kGravity = 9.80665;

/// True when every joint position lies within the joint limits. Real-time safe.
bool withinJointLimits(const Joints& q);
}  // namespace kestrel_robot_sim

#endif
