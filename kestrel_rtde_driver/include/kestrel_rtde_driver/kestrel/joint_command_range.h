#ifndef KESTREL_RTDE_DRIVER_KESTREL_JOINT_COMMAND_RANGE_H
#define KESTREL_RTDE_DRIVER_KESTREL_JOINT_COMMAND_RANGE_H

#include <cmath>
#include <cstdint>
#include <limits>

namespace kestrel_driver
{
/// A command frame carries each joint target as a whole number of micro-radians (per second, for velocities).
constexpr double kMicroRadiansPerRadian = 1e6;

/// The largest joint target magnitude, in radians, that a command frame can carry (int32 micro-radians).
constexpr double kJointCommandLimit = std::numeric_limits<int32_t>::max() / kMicroRadiansPerRadian;

/// True when a command frame can carry the target: finite and within the int32 range once in micro-radians.
/// Real-time safe.
inline bool fitsCommandFrame(const double radians)
{
  // Written so that a NaN fails the test.
  return std::fabs(std::round(radians * kMicroRadiansPerRadian)) <= std::numeric_limits<int32_t>::max();
}
/// The speed limit of every joint of the arm, in rad/s: faster velocity commands are never sent.
constexpr double kJointSpeedLimit = 2.0;

/// True when a velocity may be sent: a finite number within the joint speed limit. Real-time safe.
inline bool withinJointSpeedLimit(const double radians_per_second)
{
  // Written so that a NaN fails the test.
  return std::fabs(radians_per_second) <= kJointSpeedLimit;
}
}  // namespace kestrel_driver

#endif
