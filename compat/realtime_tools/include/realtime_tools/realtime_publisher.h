#ifndef REALTIME_TOOLS_REALTIME_PUBLISHER_H
#define REALTIME_TOOLS_REALTIME_PUBLISHER_H

#include <pthread.h>
#include <sched.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <ros/node_handle.h>
#include <ros/publisher.h>

namespace realtime_tools
{
/// A publisher that a real-time thread hands messages to without waiting for ROS.
///
/// The real-time side fills msg_ between a successful trylock() and unlockAndPublish();
/// a thread of the publisher's own copies the message under the lock and publishes the copy outside it.
/// Until that thread has taken a handed-over message, trylock() fails, so no message is overwritten.
/// The thread runs under SCHED_BATCH: woken in the middle of a control cycle, it does not preempt the loop that
/// woke it, but runs on a free CPU or once the loop has blocked again.
template <class Msg>
class RealtimePublisher
{
public:
  /// The message to fill; touch it only while holding the lock.
  Msg msg_;

  /// A publisher that does nothing until init().
  RealtimePublisher() = default;

  /// Advertises topic and starts the publishing thread.
  RealtimePublisher(const ros::NodeHandle& node, const std::string& topic, int queue_size, bool latched = false)
  {
    init(node, topic, queue_size, latched);
  }

  RealtimePublisher(const RealtimePublisher&) = delete;
  RealtimePublisher& operator=(const RealtimePublisher&) = delete;

  /// Stops and joins the thread.
  ~RealtimePublisher()
  {
    stop();
  }

  /// Advertises topic and starts the publishing thread; a running thread is stopped first.
  void init(const ros::NodeHandle& node, const std::string& topic, int queue_size, bool latched = false)
  {
    stop();
    node_ = node;
    publisher_ = node_.advertise<Msg>(topic, queue_size, latched);
    keep_running_ = true;
    thread_ = std::thread(&RealtimePublisher::publishLoop, this);
  }

  /// Ends the publishing thread once it has published what was handed over; call it without holding the lock.
  void stop()
  {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      keep_running_ = false;
    }
    handed_over_.notify_one();
    if (thread_.joinable())
    {
      thread_.join();
    }
  }

  /// Takes the lock without waiting; true only if it was free and the previous message has been taken.
  /// On true the caller holds the lock until unlockAndPublish() or unlock().
  bool trylock()
  {
    if (!mutex_.try_lock())
    {
      return false;
    }
    if (pending_)
    {
      mutex_.unlock();
      return false;
    }
    return true;
  }

  /// Hands msg_ over to the publishing thread and releases the lock.
  void unlockAndPublish()
  {
    pending_ = true;
    mutex_.unlock();
    handed_over_.notify_one();
  }

  /// Waits for the lock (for set-up outside the real-time loop).
  void lock()
  {
    mutex_.lock();
  }

  /// Releases the lock without publishing.
  void unlock()
  {
    mutex_.unlock();
  }

private:
  /// Publishes each handed-over message until stopped.
  void publishLoop()
  {
    const sched_param no_priority{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &no_priority);
    std::unique_lock<std::mutex> lock(mutex_);
    while (true)
    {
      handed_over_.wait(lock, [this] { return pending_ || !keep_running_; });
      if (!pending_)
      {
        return;
      }
      outgoing_ = msg_;
      pending_ = false;
      lock.unlock();
      publisher_.publish(outgoing_);
      lock.lock();
    }
  }

  /// Keeps the ROS node alive while the publisher exists.
  ros::NodeHandle node_;
  /// The advertised topic.
  ros::Publisher publisher_;
  /// The publishing thread's copy, reused so that its memory is kept.
  Msg outgoing_;
  /// Guards msg_, pending_ and keep_running_.
  std::mutex mutex_;
  /// Wakes the publishing thread.
  std::condition_variable handed_over_;
  /// msg_ was handed over and not yet taken.
  bool pending_ = false;
  /// The publishing thread is to go on.
  bool keep_running_ = false;
  /// The publishing thread.
  std::thread thread_;
};

/// How realtime publishers are shared, e.g. by the controllers that own them.
template <class Msg>
using RealtimePublisherSharedPtr = std::shared_ptr<RealtimePublisher<Msg>>;

}  // namespace realtime_tools

#endif  // REALTIME_TOOLS_REALTIME_PUBLISHER_H
