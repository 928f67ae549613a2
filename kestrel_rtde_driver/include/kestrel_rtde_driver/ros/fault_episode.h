#ifndef KESTREL_RTDE_DRIVER_ROS_FAULT_EPISODE_H
#define KESTREL_RTDE_DRIVER_ROS_FAULT_EPISODE_H

#include <kestrel_rtde_driver/ros/health_counters.h>
#include <kestrel_rtde_driver/ros/loop_fault.h>

#include <cstdint>

namespace kestrel_driver
{
/// A run of cycles with the same fault, told twice rather than once per cycle: the caller logs what went wrong
/// when the run starts, and end() logs its length when it is over. Each cycle and end also go to the health
/// counters, for the diagnostics.
class FaultEpisode
{
public:
  /// end() logs "<recovered> after N <unit>" at INFO; health, which must outlive the episode, counts it as
  /// fault. Real-time safe.
  FaultEpisode(const char* recovered, const char* unit, HealthCounters& health, LoopFault fault);

  /// Counts one faulty cycle; true for the first of a run, whose start the caller then logs. end() logs every run
  /// that count() began, so a cycle whose fault the caller does not tell must not be counted. Real-time safe.
  bool count();
  /// Ends the run, if there is one; logs nothing and costs nothing otherwise. Real-time safe, but for the log
  /// line that ends a run.
  void end();
  /// True while a run lasts. Real-time safe.
  bool active() const
  {
    return cycles_ > 0;
  }

private:
  const char* recovered_;
  const char* unit_;
  HealthCounters& health_;
  const LoopFault fault_;
  uint64_t cycles_ = 0;
};
}  // namespace kestrel_driver

#endif
