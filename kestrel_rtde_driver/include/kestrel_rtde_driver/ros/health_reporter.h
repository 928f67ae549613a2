#ifndef KESTREL_RTDE_DRIVER_ROS_HEALTH_REPORTER_H
#define KESTREL_RTDE_DRIVER_ROS_HEALTH_REPORTER_H

#include <kestrel_rtde_driver/kestrel/robot_driver.h>
#include <kestrel_rtde_driver/ros/health_counters.h>
#include <kestrel_rtde_driver/ros/health_window.h>
#include <kestrel_rtde_driver/ros/realtime_scheduling.h>

#include <kestrel_controllers/robot_status.h>

#include <diagnostic_updater/diagnostic_updater.h>
#include <industrial_msgs/RobotStatus.h>
#include <ros/ros.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace kestrel_driver
{
/// What the health reports name and compare against.
struct HealthSettings
{
  std::string robot_ip;            ///< the robot's address, the diagnostics' hardware id
  std::string tf_prefix;           ///< put after each diagnostic status name, in brackets, when not empty
  uint32_t control_frequency = 0;  ///< the robot's sample rate, Hz
  std::string calibration_checksum; ///< the one the description was made for ("kinematics/hash")
};

/// Publishes the robot's health from a thread of its own, never the control loop's: "robot_status"
/// (industrial_msgs/RobotStatus, in the namespace of root_nh) on every change, seen within 20 ms, and at least once
/// a second, and "/diagnostics" once a second (one status per concern, named after robot_hw_nh's namespace).
/// It reads what the loop hands over in the counters, the program's state and the driver's counts.
class HealthReporter
{
public:
  /// Starts the thread; counters, program and driver must outlive the reporter. Not real-time safe.
  HealthReporter(HealthCounters& counters, const kestrel_controllers::RobotStatus& program,
                 const RobotDriver& driver, HealthSettings settings, ros::NodeHandle& root_nh,
                 ros::NodeHandle& robot_hw_nh);
  /// Stops and joins the thread. Not real-time safe.
  ~HealthReporter();
  HealthReporter(const HealthReporter&) = delete;
  HealthReporter& operator=(const HealthReporter&) = delete;

  /// How the loop's thread is scheduled, for the control loop's status. Not real-time safe: locks.
  void setRealtimeScheduling(const RealtimeScheduling& scheduling);

private:
  /// The thread: the robot status every tick when it changed, the diagnostics every second.
  void run();
  /// The loop's counters, the program's state and the driver's counts, now.
  HealthSnapshot snapshot();
  /// Publishes the robot status when it differs from the last one, or when due.
  void publishStatus(const HealthSnapshot& now, bool due);
  /// Publishes the diagnostics over the span since the last ones.
  void publishDiagnostics(const HealthSnapshot& now);

  HealthCounters& counters_;
  const kestrel_controllers::RobotStatus& program_;
  const RobotDriver& driver_;
  ros::Publisher status_pub_;
  industrial_msgs::RobotStatus last_status_;
  bool status_published_ = false;
  diagnostic_updater::Updater updater_;
  /// The span that the diagnostics' tasks report on; the thread's own but for what mutex_ guards.
  HealthWindow window_;

  /// The checksum that the description was made for.
  const std::string calibration_checksum_;
  /// Guards the scheduling that another thread sets, and stop_.
  std::mutex mutex_;
  std::condition_variable wake_;
  RealtimeScheduling scheduling_;
  bool stop_ = false;
  std::thread thread_;
};
}  // namespace kestrel_driver

#endif
