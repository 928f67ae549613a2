#ifndef KESTREL_CONTROLLERS_REALTIME_HANDOVER_H
#define KESTREL_CONTROLLERS_REALTIME_HANDOVER_H

#include <memory>
#include <mutex>

namespace kestrel_controllers
{
/// Hands objects from other threads to the control loop. The loop never waits (it only tries the lock) and never
/// frees memory: the object it lets go of is kept here until the next offer frees it on the offering thread.
template <class T>
class RealtimeHandover
{
public:
  /// If `admit()` holds under the lock, offers `item` to the loop in place of one still waiting and puts that one,
  /// which the loop never saw, into `item`; otherwise leaves `item` as it is. Returns whether it offered. Not
  /// real-time safe (waits for the lock, frees).
  template <class Predicate>
  bool offerIf(std::unique_ptr<T>& item, Predicate admit)
  {
    std::unique_ptr<T> released;  // declared before the lock, so freed after it is released
    std::lock_guard<std::mutex> lock(mutex_);
    if (!admit())
    {
      return false;
    }
    released = std::move(released_);
    std::swap(waiting_, item);
    return true;
  }

  /// Takes back the waiting item if `match` holds for it. Not real-time safe (waits for the lock).
  template <class Predicate>
  std::unique_ptr<T> withdrawIf(Predicate match)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_ && match(*waiting_) ? std::move(waiting_) : nullptr;
  }

  /// Loop: when the lock is free and `accept` (called under it) takes the waiting item, moves that item into
  /// `current` and keeps the previous one of `current`. Returns whether it did. Real-time safe.
  template <class Predicate>
  bool takeIf(Predicate accept, std::unique_ptr<T>& current)
  {
    std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
    if (!lock || !waiting_ || !accept(*waiting_))
    {
      return false;
    }
    // Every offer empties `released_` and precedes the take, so nothing is freed here.
    released_ = std::move(current);
    current = std::move(waiting_);
    return true;
  }

private:
  /// Guards both slots.
  std::mutex mutex_;
  /// The item offered and not yet taken.
  std::unique_ptr<T> waiting_;
  /// The item the loop let go of, to be freed by the next offer.
  std::unique_ptr<T> released_;
};
}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_REALTIME_HANDOVER_H
