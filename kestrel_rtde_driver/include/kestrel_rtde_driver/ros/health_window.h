#ifndef KESTREL_RTDE_DRIVER_ROS_HEALTH_WINDOW_H
#define KESTREL_RTDE_DRIVER_ROS_HEALTH_WINDOW_H

#include <kestrel_rtde_driver/ros/calibration_status.h>
#include <kestrel_rtde_driver/ros/health_snapshot.h>
#include <kestrel_rtde_driver/ros/realtime_scheduling.h>

#include <cstdint>
#include <string>

namespace kestrel_driver
{
/// What the diagnostics report on: the robot's health over the last span (about a second) and what the node
/// knows of its set-up.
struct HealthWindow
{
  HealthSnapshot before;          ///< at the span's start
  HealthSnapshot now;             ///< at its end
  int64_t longest_period_ns = 0;  ///< the longest cycle period within it
  uint32_t control_frequency = 0; ///< the robot's sample rate, Hz
  std::string robot_ip;           ///< the robot's address
  RealtimeScheduling scheduling;  ///< how the loop's thread is scheduled
  CalibrationStatus calibration;   ///< the robot's calibration against the description's

  /// The span's length, s; at least a nanosecond. Real-time safe.
  double seconds() const
  {
    const int64_t span = now.taken_ns - before.taken_ns;
    return (span > 0 ? span : 1) * 1e-9;
  }
};
}  // namespace kestrel_driver

#endif
