#ifndef KESTREL_RTDE_DRIVER_DEFERRED_LOG_H
#define KESTREL_RTDE_DRIVER_DEFERRED_LOG_H

#include <kestrel_rtde_driver/log_level.h>
#include <kestrel_rtde_driver/log_throttle.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace kestrel_driver
{
/// Log lines from a thread that must not wait for the logger (the control loop), written to rosconsole later
/// by another thread. Holds a fixed number of different lines (identical ones are counted); pushing never
/// allocates and never waits. Lines that repeat reach rosconsole throttled.
class DeferredLog
{
public:
  using Level = LogLevel;

  /// Real-time safe.
  DeferredLog();

  /// Queues one printf-style line; counted as lost when the queue is full of other lines or being flushed.
  /// Real-time safe: allocates nothing, waits for nothing.
  void push(Level level, const char* format, ...) __attribute__((format(printf, 3, 4)));
  /// Writes the queued lines, and how many were lost, to rosconsole, and the counts of throttled repeats. Not
  /// real-time safe: logs.
  void flush();

private:
  static constexpr size_t kCapacity = 16;
  static constexpr size_t kLineLength = 600;

  /// One queued line.
  struct Line
  {
    Level level;
    char text[kLineLength];
    uint64_t times;
  };

  std::mutex mutex_;
  std::array<Line, kCapacity> lines_;
  size_t count_;
  std::atomic<uint64_t> lost_;
  LogThrottle throttle_;
};
}  // namespace kestrel_driver

#endif
