#ifndef KESTREL_RTDE_DRIVER_ROS_MODE_TOPICS_H
#define KESTREL_RTDE_DRIVER_ROS_MODE_TOPICS_H

#include <kestrel_rtde_driver/dashboard/dashboard_answers.h>
#include <kestrel_rtde_driver/dashboard/dashboard_client.h>

#include <ros/ros.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace kestrel_driver
{
/// The latched topics robot_mode and safety_mode: a thread of its own asks the dashboard for both modes every
/// period (and at once on refresh()) and publishes each when it changed. When the dashboard does not give a mode
/// (out of reach, no answer in time, an answer that is no mode), both are published as UNKNOWN (-1) at once, within
/// about one time-out of the client from the moment the dashboard went away.
class ModeTopics
{
public:
  /// Advertises both topics and starts the polling thread. Not real-time safe.
  ModeTopics(ros::NodeHandle& nh, dashboard::DashboardClient& client, std::chrono::milliseconds period);
  /// Ends the polling thread. Not real-time safe: joins it.
  ~ModeTopics();
  ModeTopics(const ModeTopics&) = delete;
  ModeTopics& operator=(const ModeTopics&) = delete;

  /// Asks for the modes again without waiting for the period. Not real-time safe: locks the thread's mutex.
  void refresh();

private:
  void run();
  /// Asks for one mode and publishes it; whether the dashboard gave it. M is the message type.
  template <class M>
  bool poll(const char* command, std::optional<dashboard::ModeAnswer>& last, ros::Publisher& publisher);
  /// Publishes `mode` on publisher when it differs from last.
  template <class M>
  static void publish(const dashboard::ModeAnswer& mode, std::optional<dashboard::ModeAnswer>& last,
                      ros::Publisher& publisher);
  /// The mode published when it is not known.
  static dashboard::ModeAnswer unknown();

  dashboard::DashboardClient& client_;
  const std::chrono::milliseconds period_;
  ros::Publisher robot_mode_pub_;
  ros::Publisher safety_mode_pub_;
  std::optional<dashboard::ModeAnswer> robot_mode_;   ///< last published; polling thread only
  std::optional<dashboard::ModeAnswer> safety_mode_;  ///< last published; polling thread only
  std::mutex mutex_;
  std::condition_variable wake_;
  bool refresh_ = false;
  bool stopping_ = false;
  std::thread thread_;
};
}  // namespace kestrel_driver

#endif
