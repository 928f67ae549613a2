#ifndef REALTIME_TOOLS_REALTIME_PUBLISHER_H
#define REALTIME_TOOLS_REALTIME_PUBLISHER_H

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <ros/node_handle.h>
#include <ros/publisher.h>

#include <realtime_tools/publishing_thread.h>

namespace realtime_tools
{
/// A publisher that a real-time thread hands messages to without waiting for ROS.
///
/// The real-time side fills msg_ between a successful trylock() and unlockAndPublish(); the process's publishing
/// thread (PublishingThread) finds the message by polling, copies it and publishes the copy. Until it has taken a
/// handed-over message, trylock() fails, so no message is overwritten. No side ever blocks on the lock, so
/// trylock() and unlockAndPublish() make no system call: the real-time side never wakes another thread.
template <class Msg>
class RealtimePublisher : private PublishingThread::Client
{
public:
  /// The message to fill; touch it only while holding the lock.
  Msg msg_;

  /// A publisher that does nothing until init().
  RealtimePublisher() = default;

  /// Advertises topic and joins the publishing thread.
  RealtimePublisher(const ros::NodeHandle& node, const std::string& topic, int queue_size, bool latched = false)
  {
    init(node, topic, queue_size, latched);
  }

  RealtimePublisher(const RealtimePublisher&) = delete;
  RealtimePublisher& operator=(const RealtimePublisher&) = delete;

  /// Stops, as stop() does.
  ~RealtimePublisher() override
  {
    stop();
  }

  /// Advertises topic and joins the publishing thread; a running publisher is stopped first.
  void init(const ros::NodeHandle& node, const std::string& topic, int queue_size, bool latched = false)
  {
    stop();
    node_ = node;
    publisher_ = node_.advertise<Msg>(topic, queue_size, latched);
    thread_ = PublishingThread::shared();
    thread_->add(*this);
  }

  /// Leaves the publishing thread, after publishing what was handed over; call it without holding the lock.
  void stop()
  {
    if (!thread_)
    {
      return;
    }
    thread_->remove(*this);
    publishHandedOver();
    thread_.reset();
  }

  /// Takes the lock without waiting; true only if it was free and the previous message has been taken.
  /// On true the caller holds the lock until unlockAndPublish() or unlock().
  bool trylock()
  {
    if (!mutex_.try_lock())
    {
      return false;
    }
    if (pending_.load(std::memory_order_relaxed))
    {
      mutex_.unlock();
      return false;
    }
    return true;
  }

  /// Hands msg_ over to the publishing thread and releases the lock.
  void unlockAndPublish()
  {
    pending_.store(true, std::memory_order_relaxed);
    mutex_.unlock();
  }

  /// Waits for the lock, polling (for set-up outside the real-time loop): a waiter blocked in the mutex would
  /// make the real-time side's release a system call.
  void lock()
  {
    while (!mutex_.try_lock())
    {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

  /// Releases the lock without publishing.
  void unlock()
  {
    mutex_.unlock();
  }

private:
  bool publishHandedOver() override
  {
    // Tried, never waited for: a real-time side that holds the lock is left alone until the next look.
    if (!pending_.load(std::memory_order_relaxed) || !mutex_.try_lock())
    {
      return false;
    }
    const bool handed_over = pending_.load(std::memory_order_relaxed);
    if (handed_over)
    {
      outgoing_ = msg_;
      pending_.store(false, std::memory_order_relaxed);
    }
    mutex_.unlock();
    if (handed_over)
    {
      publisher_.publish(outgoing_);
    }
    return handed_over;
  }

  /// Keeps the ROS node alive while the publisher exists.
  ros::NodeHandle node_;
  /// The advertised topic.
  ros::Publisher publisher_;
  /// The publishing thread's copy, reused so that its memory is kept.
  Msg outgoing_;
  /// Guards msg_; only ever tried, by both sides.
  std::mutex mutex_;
  /// msg_ was handed over and not yet taken; written under mutex_.
  std::atomic<bool> pending_{ false };
  /// The publishing thread, while initialised.
  std::shared_ptr<PublishingThread> thread_;
};

/// How realtime publishers are shared, e.g. by the controllers that own them.
template <class Msg>
using RealtimePublisherSharedPtr = std::shared_ptr<RealtimePublisher<Msg>>;

}  // namespace realtime_tools

#endif  // REALTIME_TOOLS_REALTIME_PUBLISHER_H
