#ifndef KESTREL_CONTROLLERS_STATE_QUERY_H
#define KESTREL_CONTROLLERS_STATE_QUERY_H

#include <kestrel_controllers/trajectory_point.h>

#include <ros/time.h>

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
    {
      std::lock_guard<std::mutex> lock(mutex_);
      time_ = time;
      asked_ = true;
      answered_ = false;
    }
    const ros::WallTime until = ros::WallTime::now() + timeout;
    for (;;)
    {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (answered_ || ros::WallTime::now() >= until)
        {
          asked_ = false;
          if (answered_)
          {
            out = answer_;
          }
          return answered_;
        }
      }
      ros::WallDuration(0.0005).sleep();
    }
  }

  /// Loop: when a question waits and the lock is free, answers it with `sample(time, answer)`, which fills the
  /// preallocated answer. Real-time safe if `sample` is.
  template <class Sample>
  void answer(Sample sample)
  {
    std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
    if (lock && asked_ && !answered_)
    {
      sample(time_, answer_);
      answered_ = true;
    }
  }

private:
  /// Lets one asker in at a time.
  std::mutex asking_;
  /// Guards the fields below; the loop only tries it.
  std::mutex mutex_;
  /// The time asked for.
  ros::Time time_;
  /// Whether a question waits.
  bool asked_ = false;
  /// Whether the loop has answered it.
  bool answered_ = false;
  /// The loop's answer.
  TrajectoryPoint answer_;
};
}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_STATE_QUERY_H
