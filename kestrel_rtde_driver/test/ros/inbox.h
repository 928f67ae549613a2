/*
 * Subscribes to a topic and stores a copy of each message delivered, for a test to read the newest
 * or wait for a number of them. Callbacks must run on another thread, because waitFor blocks its
 * caller; one mutex guards the store between the two.
 */
#ifndef KESTREL_RTDE_DRIVER_TEST_ROS_INBOX_H
#define KESTREL_RTDE_DRIVER_TEST_ROS_INBOX_H

#include <ros/ros.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

/// Collects the messages of one topic.
template <typename Msg>
class Inbox
{
public:
  explicit Inbox(const std::string& topic)
    : sub_(ros::NodeHandle().subscribe<Msg>(topic, 100, [this](const boost::shared_ptr<const Msg>& msg) {
      std::lock_guard<std::mutex> lock(mutex_);
      messages_.push_back(*msg);
      arrived_.notify_all();
    }))
  {
    // Gives up after 100 sleeps of 0.05 s, about 5 s, and goes on without a publisher.
    for (int i = 0; i < 100 && sub_.getNumPublishers() == 0; ++i)
    {
      ros::Duration(0.05).sleep();
    }
  }

  /// The newest message; false when none has arrived.
  bool last(Msg& msg)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (messages_.empty())
    {
      return false;
    }
    msg = messages_.back();
    return true;
  }

  /// Waits until `count` messages arrived; all of them so far.
  std::vector<Msg> waitFor(size_t count, double seconds = 5.0)
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // Messages from before the call count too, and after a timeout the result is shorter than
    // `count`.
    arrived_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return messages_.size() >= count; });
    return messages_;
  }

private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Msg> messages_;
  // Declared last, so it is built after and destroyed before the members its callback uses.
  ros::Subscriber sub_;
};

#endif
