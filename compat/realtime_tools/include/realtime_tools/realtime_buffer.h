#ifndef REALTIME_TOOLS_REALTIME_BUFFER_H
#define REALTIME_TOOLS_REALTIME_BUFFER_H

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace realtime_tools
{
/// Hands a value from non-real-time threads to one real-time thread, which never waits for it.
///
/// Two copies are kept: the real-time thread reads its own, and swaps in the latest written one when the lock is
/// free; a writer waits until it gets the lock, so the real-time side never blocks on a writer.
template <class T>
class RealtimeBuffer
{
public:
  /// Both copies default-constructed.
  RealtimeBuffer() : RealtimeBuffer(T())
  {
  }

  /// Both copies set to data.
  RealtimeBuffer(const T& data) : non_realtime_data_(new T(data)), realtime_data_(new T(data))
  {
  }

  /// A buffer holding the latest value of source.
  RealtimeBuffer(const RealtimeBuffer& source) : RealtimeBuffer(*source.readFromNonRT())
  {
  }

  /// Takes the latest value of source as a new write.
  RealtimeBuffer& operator=(const RealtimeBuffer& source)
  {
    if (this != &source)
    {
      writeFromNonRT(*source.readFromNonRT());
    }
    return *this;
  }

  /// Real-time side: the value, updated to the latest write unless a writer holds the lock just now.
  T* readFromRT()
  {
    std::unique_lock<std::mutex> guard(mutex_, std::try_to_lock);
    if (guard.owns_lock() && new_data_available_)
    {
      std::swap(non_realtime_data_, realtime_data_);
      new_data_available_ = false;
    }
    return realtime_data_.get();
  }

  /// Non-real-time side: the latest value written, or the real-time one if it has taken that already.
  T* readFromNonRT() const
  {
    std::lock_guard<std::mutex> guard(mutex_);
    return new_data_available_ ? non_realtime_data_.get() : realtime_data_.get();
  }

  /// Non-real-time side: makes data the value that the real-time side reads next.
  void writeFromNonRT(const T& data)
  {
    // Polls rather than blocks, so that the real-time side's try-lock never meets a waiting writer it would
    // have to hand priority to.
    while (!mutex_.try_lock())
    {
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    *non_realtime_data_ = data;
    new_data_available_ = true;
    mutex_.unlock();
  }

  /// Sets both copies to data; for set-up, while no real-time thread reads.
  void initRT(const T& data)
  {
    std::lock_guard<std::mutex> guard(mutex_);
    *non_realtime_data_ = data;
    *realtime_data_ = data;
    new_data_available_ = false;
  }

private:
  /// The copy that writers fill.
  std::unique_ptr<T> non_realtime_data_;
  /// The copy that the real-time side reads.
  std::unique_ptr<T> realtime_data_;
  /// The writers' copy holds a value that the real-time side has not taken.
  bool new_data_available_ = false;
  /// Guards the copies and the flag.
  mutable std::mutex mutex_;
};

}  // namespace realtime_tools

#endif  // REALTIME_TOOLS_REALTIME_BUFFER_H
