#ifndef KESTREL_CONTROLLERS_STATE_SNAPSHOT_H
#define KESTREL_CONTROLLERS_STATE_SNAPSHOT_H

#include <control_msgs/JointTrajectoryControllerState.h>

#include <mutex>

namespace kestrel_controllers
{
/// The controller state of a recent cycle, written by the control loop without waiting and read by others.
class StateSnapshot
{
public:
  /// Loop: copies `state` in unless a reader holds the snapshot right now. Allocates nothing once a state of the
  /// same shape has been written. Real-time safe from then on.
  void tryWrite(const control_msgs::JointTrajectoryControllerState& state)
  {
    std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
    if (lock)
    {
      state_ = state;
    }
  }

  /// The latest state written. Not real-time safe (waits for the lock, allocates).
  control_msgs::JointTrajectoryControllerState read() const
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
  }

private:
  /// Guards `state_`.
  mutable std::mutex mutex_;
  /// The copy.
  control_msgs::JointTrajectoryControllerState state_;
};
}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_STATE_SNAPSHOT_H
