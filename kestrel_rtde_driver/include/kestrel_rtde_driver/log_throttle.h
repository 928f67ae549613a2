#ifndef KESTREL_RTDE_DRIVER_LOG_THROTTLE_H
#define KESTREL_RTDE_DRIVER_LOG_THROTTLE_H

#include <kestrel_rtde_driver/log_level.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace kestrel_driver
{
/// Keeps a fault that repeats from flooding the log: the first of identical lines is written at once, the
/// ones that follow within the interval only as a count, written once the interval has passed.
class LogThrottle
{
public:
  using Clock = std::chrono::steady_clock;

  /// Not real-time safe, nor is any of its operations: they allocate and log.
  explicit LogThrottle(Clock::duration interval = std::chrono::seconds(1));

  /// Writes line, or counts it when an identical line was written less than the interval ago; times is how
  /// many identical lines it stands for.
  void write(LogLevel level, const std::string& line, uint64_t times = 1);
  /// Writes the counts whose interval has passed.
  void flushDue();
  /// When flushDue has a count to write next; Clock::time_point::max() when none is pending.
  Clock::time_point nextDue() const;

private:
  /// A line written recently and the identical ones counted since.
  struct Entry
  {
    LogLevel level;
    Clock::time_point written;
    uint64_t repeats;
  };

  /// Writes the count of entry's repeats, if any, and starts its next interval at now.
  static void writeCount(std::pair<const std::string, Entry>& entry, Clock::time_point now);

  const Clock::duration interval_;
  mutable std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};
}  // namespace kestrel_driver

#endif
