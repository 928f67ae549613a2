#ifndef REALTIME_TOOLS_REALTIME_CLOCK_H
#define REALTIME_TOOLS_REALTIME_CLOCK_H

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <ros/duration.h>
#include <ros/time.h>

namespace realtime_tools
{
/// Tells a real-time loop the ROS time that goes with a time of its own clock, without asking ROS on the loop.
///
/// A thread of the clock's own pairs, every 100 ms, the loop's latest time with the ROS time of that moment and
/// keeps the offset between the two; getSystemTime() only adds it. The first call, before any pairing, asks ROS itself.
class RealtimeClock
{
public:
  /// Starts the pairing thread.
  RealtimeClock() : thread_(&RealtimeClock::pairingLoop, this)
  {
  }

  RealtimeClock(const RealtimeClock&) = delete;
  RealtimeClock& operator=(const RealtimeClock&) = delete;

  /// Stops and joins the pairing thread.
  ~RealtimeClock()
  {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      running_ = false;
    }
    wake_.notify_one();
    thread_.join();
  }

  /// The ROS time at realtime_time, a time of the loop's clock that is the loop's present (the default, 0, suits
  /// only a loop whose clock stands at 0).
  ros::Time getSystemTime(const ros::Time& realtime_time = ros::Time())
  {
    std::unique_lock<std::mutex> guard(mutex_, std::try_to_lock);
    if (guard.owns_lock())
    {
      if (!paired_)
      {
        offset_ = ros::Time::now() - realtime_time;
        paired_ = true;
      }
      last_realtime_ = realtime_time;
      last_realtime_taken_ = std::chrono::steady_clock::now();
      has_sample_ = true;
    }
    return realtime_time + offset_;
  }

private:
  /// Pairs the loop's latest time with the ROS time until stopped.
  void pairingLoop()
  {
    std::unique_lock<std::mutex> guard(mutex_);
    while (running_)
    {
      wake_.wait_for(guard, std::chrono::milliseconds(100));
      if (!running_ || !has_sample_)
      {
        continue;
      }
      const ros::Time ros_now = ros::Time::now();
      const auto since_sample = std::chrono::steady_clock::now() - last_realtime_taken_;
      const ros::Duration age(std::chrono::duration<double>(since_sample).count());
      offset_ = (ros_now - age) - last_realtime_;
      has_sample_ = false;
    }
  }

  /// ROS time minus loop time.
  ros::Duration offset_;
  /// The offset has been measured once.
  bool paired_ = false;
  /// The loop's latest time.
  ros::Time last_realtime_;
  /// When, on the steady clock, last_realtime_ was given.
  std::chrono::steady_clock::time_point last_realtime_taken_;
  /// A loop time came since the last pairing.
  bool has_sample_ = false;
  /// The pairing thread is to go on.
  bool running_ = true;
  /// Guards everything above.
  std::mutex mutex_;
  /// Wakes the pairing thread early to stop.
  std::condition_variable wake_;
  /// The pairing thread.
  std::thread thread_;
};

}  // namespace realtime_tools

#endif  // REALTIME_TOOLS_REALTIME_CLOCK_H
