#ifndef KESTREL_RTDE_DRIVER_ROS_HEALTH_SNAPSHOT_H
#define KESTREL_RTDE_DRIVER_ROS_HEALTH_SNAPSHOT_H

#include <kestrel_rtde_driver/kestrel/driver_statistics.h>
#include <kestrel_rtde_driver/ros/loop_fault.h>

#include <kestrel_controllers/robot_status.h>

#include <cstdint>

namespace kestrel_driver
{
/// The robot's health as the node saw it at one moment: the control loop's counts (each only grows) and latest
/// values, the driver's counts and the program's state.
struct HealthSnapshot
{
  /// Steady-clock time of the snapshot, ns.
  int64_t taken_ns = 0;

  uint64_t cycles = 0;               ///< control cycles ended
  uint64_t period_sum_ns = 0;        ///< their periods added up
  uint64_t late_cycles = 0;          ///< cycles that came more than one robot period late
  uint64_t usable_samples = 0;       ///< samples taken
  uint64_t missing_samples = 0;      ///< cycles without a sample
  uint64_t unusable_samples = 0;     ///< samples with a value the node cannot use
  uint64_t unsendable_commands = 0;  ///< cycles whose joint command no frame could carry

  /// Steady-clock time of the last usable sample, ns; 0 before the first.
  int64_t last_sample_ns = 0;
  /// The last usable sample's robot and safety mode and runtime state; -1 before the first sample.
  int32_t robot_mode = -1;
  int32_t safety_mode = -1;
  int64_t runtime_state = -1;
  /// A joint moved in the last usable sample.
  bool in_motion = false;
  /// A running controller commands the joints (positions or velocities).
  bool joint_control = false;

  /// The last fault run: its kind, when it started and when it ended (system clock, ns; end 0 while it lasts).
  LoopFault last_fault = LoopFault::NONE;
  int64_t last_fault_start_ns = 0;
  int64_t last_fault_end_ns = 0;

  /// Why the robot program does not run, or NONE.
  kestrel_controllers::RobotStopCause stop_cause = kestrel_controllers::RobotStopCause::PROGRAM_NOT_RUNNING;
  /// The driver's connections.
  DriverStatistics driver;
  /// A reconnection failed: the robot does not answer.
  bool robot_unreachable = false;

  /// The last usable sample is recent enough to tell the robot's state (50 periods at 500 Hz). Real-time safe.
  bool sampleCurrent() const
  {
    return last_sample_ns != 0 && taken_ns - last_sample_ns < kCurrentSampleAgeNs && !robot_unreachable;
  }

  /// The age up to which a sample is current, ns.
  static constexpr int64_t kCurrentSampleAgeNs = 100000000;
};
}  // namespace kestrel_driver

#endif
