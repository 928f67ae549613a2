#include <kestrel_rtde_driver/log_throttle.h>

#include <string>

namespace kestrel_driver
{
LogThrottle::LogThrottle(const Clock::duration interval) : interval_(interval)
{
}

void LogThrottle::write(const LogLevel level, const std::string& line, const uint64_t times)
{
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = entries_.find(line);
  if (found != entries_.end())
  {
    found->second.repeats += times;
    return;
  }
  writeLogLine(level, line.c_str());
  entries_.emplace(line, Entry{ level, Clock::now(), times - 1 });
}

void LogThrottle::flushDue()
{
  std::lock_guard<std::mutex> lock(mutex_);
  const Clock::time_point now = Clock::now();
  for (auto entry = entries_.begin(); entry != entries_.end();)
  {
    if (now - entry->second.written < interval_)
    {
      ++entry;
    }
    else if (entry->second.repeats == 0)
    {
      entry = entries_.erase(entry);
    }
    else
    {
      const double seconds = std::chrono::duration<double>(now - entry->second.written).count();
      const std::string count = entry->first + " (" + std::to_string(entry->second.repeats) +
                                " more times in the last " + std::to_string(seconds).substr(0, 4) + " s)";
      writeLogLine(entry->second.level, count.c_str());
      entry->second.written = now;
      entry->second.repeats = 0;
      ++entry;
    }
  }
}

LogThrottle::Clock::time_point LogThrottle::nextDue() const
{
  std::lock_guard<std::mutex> lock(mutex_);
  Clock::time_point next = Clock::time_point::max();
  for (const auto& entry : entries_)
  {
    if (entry.second.repeats > 0 && entry.second.written + interval_ < next)
    {
      next = entry.second.written + interval_;
    }
  }
  return next;
}
}  // namespace kestrel_driver
