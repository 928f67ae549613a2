#ifndef KESTREL_RTDE_DRIVER_ROS_CYCLE_PUBLISHER_H
#define KESTREL_RTDE_DRIVER_ROS_CYCLE_PUBLISHER_H

#include <semaphore.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrel_driver
{
/// One thread that publishes the messages of all of the control loop's topics. The loop prepares messages
/// during its cycle and hands all of them over at once, handOver(), once its command has left; the hand-over
/// never allocates and never waits. While the loop runs at a steady pace, the thread wakes on its own clock a
/// little after each hand-over is due, so that the hand-over itself makes no system call; a later one finds the
/// thread waiting for it and wakes it.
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
  /// Stops and joins the thread, which may first sleep out its wait for the next hand-over; every topic must have
  /// been removed. Not real-time safe.
  ~CyclePublisher();
  CyclePublisher(const CyclePublisher&) = delete;
  CyclePublisher& operator=(const CyclePublisher&) = delete;

  /// Takes topic in; before the loop's first handOver. Not real-time safe: allocates and locks.
  void add(Topic& topic);
  /// Lets go of topic, waiting for a publication of it under way; after the loop's last handOver. Not real-time
  /// safe: waits for the publishing thread.
  void remove(Topic& topic);
  /// From the loop: every filled message goes to the publishing thread, which is woken if there is any and it
  /// is not already awake on its own clock. Real-time safe: atomics, a clock read and one semaphore post.
  void handOver();

private:
  /// The publishing thread: sends what each hand-over queued.
  void run();
  /// The publishing thread: sleeps until a little after the next hand-over is due, if the loop runs at a pace.
  void sleepUntilNextHandOverDue() const;

  /// Held by the publishing thread while it sends, and by add and remove; never by the loop.
  std::mutex mutex_;
  std::vector<Topic*> topics_;
  /// Counts the hand-overs that the thread has not yet served.
  sem_t handed_over_;
  /// Steady-clock time of the loop's newest handOver() and its distance to the one before (ns); written by the
  /// loop, read by the thread as a hint for its sleep.
  std::atomic<int64_t> handed_over_at_ns_;
  std::atomic<int64_t> pace_ns_;
  std::atomic<bool> stop_;
  std::thread thread_;
};
}  // namespace kestrel_driver

#endif
