/*
 * Writes a repeated log line once per interval and counts it in between. write() files each line
 * under its text in entries_, flushDue() reports counts that no further write has brought out, and
 * nextDue() tells when the next such count is due. These three take mutex_; writeCount() runs with
 * it already held.
 */
#include <kestrel_rtde_driver/log_throttle.h>

#include <cstdio>
#include <string>

namespace kestrel_driver
{
LogThrottle::LogThrottle(const Clock::duration interval) : interval_(interval)
{
}

// With a 1 s interval, a line written at 0 s and repeated at 0.2 s and 0.5 s is just counted; a
// fourth at 1.1 s writes "(3 more times in the last 1.10 s)".
void LogThrottle::write(const LogLevel level, const std::string& line, const uint64_t times)
{
  std::lock_guard<std::mutex> lock(mutex_);
  const Clock::time_point now = Clock::now();
  const auto found = entries_.find(line);
  if (found != entries_.end() && now - found->second.written < interval_)
  {
    found->second.repeats += times;
    return;
  }
  if (found != entries_.end() && found->second.repeats > 0)
  {
    // Still repeating: this one joins the count that is due.
    found->second.repeats += times;
    writeCount(*found, now);
    return;
  }
  // New, or back after a quiet interval: the line itself.
  if (found != entries_.end())
  {
    entries_.erase(found);
  }
  writeLogLine(level, line.c_str());
  // The call stands for times occurrences and one was just written, so times must be at least 1.
  entries_.emplace(line, Entry{ level, now, times - 1 });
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
      // No repeat for a whole interval: the line is forgotten and prints in full next time.
      entry = entries_.erase(entry);
    }
    else
    {
      writeCount(*entry, now);
      ++entry;
    }
  }
}

void LogThrottle::writeCount(std::pair<const std::string, Entry>& entry, const Clock::time_point now)
{
  if (entry.second.repeats == 0)
  {
    return;
  }
  const double seconds = std::chrono::duration<double>(now - entry.second.written).count();
  char count[64];
  std::snprintf(count, sizeof(count), " (%llu more times in the last %.2f s)",
                static_cast<unsigned long long>(entry.second.repeats), seconds);
  writeLogLine(entry.second.level, (entry.first + count).c_str());
  entry.second.written = now;
  entry.second.repeats = 0;
}

LogThrottle::Clock::time_point LogThrottle::nextDue() const
{
  std::lock_guard<std::mutex> lock(mutex_);
  // Stays at max() when no entry has a count waiting.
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
