#ifndef REALTIME_TOOLS_REALTIME_BOX_H
#define REALTIME_TOOLS_REALTIME_BOX_H

#include <mutex>

namespace realtime_tools
{
/// A value shared between threads, copied in and out under a lock that is held only for the copy.
template <class T>
class RealtimeBox
{
public:
  /// Holds initial.
  explicit RealtimeBox(const T& initial = T()) : thing_(initial)
  {
  }

  /// Replaces the value.
  void set(const T& value)
  {
    std::lock_guard<std::mutex> guard(mutex_);
    thing_ = value;
  }

  /// Copies the value into ref.
  void get(T& ref)
  {
    std::lock_guard<std::mutex> guard(mutex_);
    ref = thing_;
  }

private:
  /// The value.
  T thing_;
  /// Guards the value.
  std::mutex mutex_;
};

}  // namespace realtime_tools

#endif  // REALTIME_TOOLS_REALTIME_BOX_H
