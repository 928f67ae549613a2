#ifndef KESTREL_RTDE_DRIVER_ROS_SCRIPT_QUEUE_H
#define KESTREL_RTDE_DRIVER_ROS_SCRIPT_QUEUE_H

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace kestrel_driver
{
/// Sends scripts one after another, in the order they came, on a thread of its own: a burst waits here while each
/// script goes to the robot, instead of overflowing the subscriber's queue. Holds up to `capacity` scripts; one that
/// does not fit is dropped, and once the queue has drained, one WARN says how many were. Not real-time safe.
class ScriptQueue
{
public:
  /// Hands each script to `send` on its thread, which starts here.
  ScriptQueue(std::function<void(const std::string&)> send, std::size_t capacity);
  /// Drops what still waits and joins the thread once the script being sent is out.
  ~ScriptQueue();
  ScriptQueue(const ScriptQueue&) = delete;
  ScriptQueue& operator=(const ScriptQueue&) = delete;

  /// Queues `script` behind the others, or drops it when the queue is full. Never waits for the robot.
  void push(std::string script);

private:
  /// The thread: sends until the queue is destroyed.
  void run();

  /// Sends one script.
  std::function<void(const std::string&)> send_;
  /// The most scripts that wait.
  std::size_t capacity_;
  /// Guards the members below.
  std::mutex mutex_;
  /// Wakes the thread.
  std::condition_variable wake_;
  /// The scripts waiting, oldest first.
  std::deque<std::string> waiting_;
  /// Scripts dropped since the queue last drained.
  std::size_t dropped_ = 0;
  /// Set by the destructor.
  bool closing_ = false;
  /// Runs `run`; declared last, so it starts after the members above exist.
  std::thread thread_;
};
}  // namespace kestrel_driver

#endif  // KESTREL_RTDE_DRIVER_ROS_SCRIPT_QUEUE_H
