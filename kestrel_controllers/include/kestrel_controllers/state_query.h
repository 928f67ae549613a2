#ifndef KESTREL_CONTROLLERS_STATE_QUERY_H
#define KESTREL_CONTROLLERS_STATE_QUERY_H

#include <kestrel_controllers/trajectory_point.h>

#include <ros/time.h>

#include <atomic>
#include <cstddef>
#include <mutex>

namespace kestrel_controllers
{
/// Asks the control loop for its desired state at some time: another thread asks and waits, the loop answers in its
/// next cycle, without waiting, from the trajectory that only it may touch.
class StateQuery
{
public:
  /// For `joints` joints. Not real-time safe.
  explicit StateQuery(std::size_t joints) : answer_(joints)
  {
  }

  /// Asks for the state at `time` and waits up to `timeout` for the loop's answer, which it copies into `out`;
  /// false when none came. Not real-time safe (waits).
  bool ask(const ros::Time& time, const ros::WallDuration& timeout, TrajectoryPoint& out)
  {
    std::lock_guard<std::mutex> one_at_a_time(asking_);
    time_ = time;
    state_.store(ASKED, std::memory_order_release);
    const ros::WallTime until = ros::WallTime::now() + timeout;
    while (state_.load(std::memory_order_acquire) != ANSWERED)
    {
      int asked = ASKED;
      // Withdrawn before the loop took it: no answer. Once the loop has taken it, its answer is due in this cycle.
      if (ros::WallTime::now() >= until && state_.compare_exchange_strong(asked, IDLE, std::memory_order_acq_rel))
      {
        return false;
      }
      ros::WallDuration(0.0005).sleep();
    }
    out = answer_;
    state_.store(IDLE, std::memory_order_relaxed);
    return true;
  }

  /// Loop: when a question waits, answers it with `sample(time, answer)`, which fills the preallocated answer; one
  /// atomic load when none waits, and never a lock. Real-time safe if `sample` is.
  template <class Sample>
  void answer(Sample sample)
  {
    int asked = ASKED;
    if (state_.load(std::memory_order_acquire) == ASKED &&
        state_.compare_exchange_strong(asked, ANSWERING, std::memory_order_acq_rel))
    {
      sample(time_, answer_);
      state_.store(ANSWERED, std::memory_order_release);
    }
  }

private:
  /// Where a question stands: the asker moves it IDLE -> ASKED and back, the loop ASKED -> ANSWERING -> ANSWERED.
  enum : int
  {
    IDLE,
    ASKED,
    ANSWERING,
    ANSWERED
  };

  /// Lets one asker in at a time.
  std::mutex asking_;
  /// Where the question stands; it hands `time_` to the loop and `answer_` back.
  std::atomic<int> state_{ IDLE };
  /// The time asked for.
  ros::Time time_;
  /// The loop's answer.
  TrajectoryPoint answer_;
};
}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_STATE_QUERY_H
