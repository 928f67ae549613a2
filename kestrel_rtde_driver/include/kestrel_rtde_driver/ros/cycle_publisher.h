#ifndef KESTREL_RTDE_DRIVER_ROS_CYCLE_PUBLISHER_H
#define KESTREL_RTDE_DRIVER_ROS_CYCLE_PUBLISHER_H

#include <semaphore.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrel_driver
{
/// One thread that publishes the messages of all of the control loop's topics. The loop prepares messages
/// during its cycle and hands all of them over with one wake-up, handOver(), once its command has left; the
/// hand-over never allocates and never waits.
class CyclePublisher
{
public:
  /// A topic of the loop; CycleTopic adds the message and its ROS publisher.
  class Topic
  {
  public:
    virtual ~Topic() = default;

  protected:
    /// FREE: the loop may fill; FILLING: the loop fills; READY: filled, waits for the hand-over; QUEUED: the
    /// publishing thread owns the message until it has sent it.
    enum State : int
    {
      FREE,
      FILLING,
      READY,
      QUEUED
    };
    std::atomic<int> state_{ FREE };

  private:
    friend class CyclePublisher;
    /// Publishes the queued message and frees it for the loop; on the publishing thread.
    virtual void publish() = 0;
  };

  /// Starts the publishing thread. Not real-time safe.
  CyclePublisher();
  /// Stops and joins the thread; every topic must have been removed. Not real-time safe.
  ~CyclePublisher();
  CyclePublisher(const CyclePublisher&) = delete;
  CyclePublisher& operator=(const CyclePublisher&) = delete;

  /// Takes topic in; before the loop's first handOver. Not real-time safe: allocates and locks.
  void add(Topic& topic);
  /// Lets go of topic, waiting for a publication of it under way; after the loop's last handOver. Not real-time
  /// safe: waits for the publishing thread.
  void remove(Topic& topic);
  /// From the loop: every filled message goes to the publishing thread, which is woken once if there is any.
  /// Real-time safe: atomics and one semaphore post.
  void handOver();

private:
  /// The publishing thread: sends what each hand-over queued.
  void run();

  /// Held by the publishing thread while it sends, and by add and remove; never by the loop.
  std::mutex mutex_;
  std::vector<Topic*> topics_;
  /// Counts the hand-overs that the thread has not yet served.
  sem_t handed_over_;
  std::atomic<bool> stop_;
  std::thread thread_;
};
}  // namespace kestrel_driver

#endif
