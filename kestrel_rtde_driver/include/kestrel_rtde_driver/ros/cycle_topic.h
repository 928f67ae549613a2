#ifndef KESTREL_RTDE_DRIVER_ROS_CYCLE_TOPIC_H
#define KESTREL_RTDE_DRIVER_ROS_CYCLE_TOPIC_H

#include <kestrel_rtde_driver/ros/cycle_publisher.h>

#include <ros/node_handle.h>
#include <ros/publisher.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace kestrel_driver
{
/// A topic that the control loop fills and a CyclePublisher sends: trylock() takes the message, the loop fills
/// msg_, unlockAndPublish() marks it for the next hand-over. Until the publishing thread has sent it, trylock()
/// fails, so no message is overwritten.
template <class Msg>
class CycleTopic : public CyclePublisher::Topic
{
public:
  /// The message to fill; touch it only while holding the lock.
  Msg msg_;

  /// Advertises topic and joins publisher. Not real-time safe.
  CycleTopic(CyclePublisher& publisher, ros::NodeHandle& node, const std::string& topic, const uint32_t queue_size)
    : publisher_(publisher), ros_publisher_(node.advertise<Msg>(topic, queue_size))
  {
    publisher_.add(*this);
  }
  ~CycleTopic() override
  {
    publisher_.remove(*this);
  }
  CycleTopic(const CycleTopic&) = delete;
  CycleTopic& operator=(const CycleTopic&) = delete;

  /// Takes the message without waiting; false while the previous one has not been sent. Real-time safe.
  bool trylock()
  {
    int free = FREE;
    return state_.compare_exchange_strong(free, FILLING, std::memory_order_acquire);
  }
  /// Marks the filled message for the next hand-over and releases it. Real-time safe.
  void unlockAndPublish()
  {
    state_.store(READY, std::memory_order_release);
  }
  /// Waits for the message (for set-up outside the loop). Not real-time safe: sleeps.
  void lock()
  {
    while (!trylock())
    {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }
  /// Releases the message without publishing it. Real-time safe.
  void unlock()
  {
    state_.store(FREE, std::memory_order_release);
  }

private:
  void publish() override
  {
    // A copy frees the message for the loop's next cycle before ROS has it; the copy keeps its memory.
    outgoing_ = msg_;
    state_.store(FREE, std::memory_order_release);
    ros_publisher_.publish(outgoing_);
  }

  CyclePublisher& publisher_;
  ros::Publisher ros_publisher_;
  /// The publishing thread's copy of msg_.
  Msg outgoing_;
};
}  // namespace kestrel_driver

#endif
