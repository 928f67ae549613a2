#ifndef FORWARD_COMMAND_CONTROLLER_COMMAND_BUFFER_H
#define FORWARD_COMMAND_CONTROLLER_COMMAND_BUFFER_H

#include <algorithm>
#include <atomic>
#include <cassert>
#include <mutex>
#include <vector>

namespace forward_command_controller
{
/// Hands the newest command of a fixed size from ROS callbacks to the control loop; the loop never blocks.
class CommandBuffer
{
public:
  /// Sizes the buffer for commands of size values (outside the loop).
  void resize(std::size_t size)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.assign(size, 0.0);
  }

  /// Outside the loop: makes values (of the buffer's size) the next command.
  void give(const std::vector<double>& values)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    assert(values.size() == pending_.size());
    std::copy(values.begin(), values.end(), pending_.begin());
    fresh_ = true;
  }

  /// On the loop: copies a command given since the last take() into command (of the buffer's size), unless a
  /// writer holds the buffer right now (then it is taken in a later cycle); true if it copied.
  bool take(std::vector<double>& command)
  {
    if (!fresh_)
    {
      return false;
    }
    std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock())
    {
      return false;
    }
    std::copy(pending_.begin(), pending_.end(), command.begin());
    fresh_ = false;
    return true;
  }

  /// On the loop: forgets a command that has not been taken yet.
  void drop()
  {
    fresh_ = false;
  }

private:
  /// Guards pending_.
  std::mutex mutex_;
  /// The newest command.
  std::vector<double> pending_;
  /// pending_ holds a command not taken yet.
  std::atomic<bool> fresh_{ false };
};

}  // namespace forward_command_controller

#endif  // FORWARD_COMMAND_CONTROLLER_COMMAND_BUFFER_H
