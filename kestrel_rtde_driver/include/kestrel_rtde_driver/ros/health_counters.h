#ifndef KESTREL_RTDE_DRIVER_ROS_HEALTH_COUNTERS_H
#define KESTREL_RTDE_DRIVER_ROS_HEALTH_COUNTERS_H

#include <kestrel_rtde_driver/ros/health_snapshot.h>
#include <kestrel_rtde_driver/ros/loop_fault.h>
#include <kestrel_rtde_driver/ros/robot_sample.h>

#include <atomic>
#include <cstdint>

namespace kestrel_driver
{
/// What the control loop hands to the node's health reports: counts and latest values in atomics, written by the
/// loop alone and read by the reporting thread, so that the loop never waits, allocates or logs for them.
class HealthCounters
{
public:
  /// Sets the robot's rate, from which a late cycle is told; before the loop runs. Real-time safe.
  void setControlFrequency(uint32_t hz);

  /// Loop: a usable sample was taken. Real-time safe.
  void sampleTaken(const RobotSample& sample);
  /// Loop: one cycle of a fault run; first for the run's first. Real-time safe (reads the clock on first).
  void faultCycle(LoopFault fault, bool first);
  /// Loop: the fault run is over. Real-time safe (reads the clock).
  void faultEnded(LoopFault fault);
  /// Loop: a cycle ended after period seconds, with a controller commanding the joints or not. Real-time safe.
  void cycleEnded(double period, bool joint_control);

  /// Reporter: the loop's part of a snapshot (the rest is left as it is). Real-time safe.
  void read(HealthSnapshot& snapshot) const;
  /// Reporter: the longest period since the last call, ns; starts a new span. Real-time safe.
  int64_t takeLongestPeriod();

private:
  int64_t late_period_ns_ = 0;

  std::atomic<uint64_t> cycles_{ 0 };
  std::atomic<uint64_t> period_sum_ns_{ 0 };
  std::atomic<int64_t> longest_period_ns_{ 0 };
  std::atomic<uint64_t> late_cycles_{ 0 };
  std::atomic<uint64_t> usable_samples_{ 0 };
  std::atomic<uint64_t> missing_samples_{ 0 };
  std::atomic<uint64_t> unusable_samples_{ 0 };
  std::atomic<uint64_t> unsendable_commands_{ 0 };
  std::atomic<int64_t> last_sample_ns_{ 0 };
  std::atomic<int32_t> robot_mode_{ -1 };
  std::atomic<int32_t> safety_mode_{ -1 };
  std::atomic<int64_t> runtime_state_{ -1 };
  std::atomic<bool> in_motion_{ false };
  std::atomic<bool> joint_control_{ false };
  std::atomic<LoopFault> last_fault_{ LoopFault::NONE };
  std::atomic<int64_t> last_fault_start_ns_{ 0 };
  std::atomic<int64_t> last_fault_end_ns_{ 0 };
};
}  // namespace kestrel_driver

#endif
