/*
 * Collects formatted log lines in a fixed buffer and writes them out later, so that the pushing
 * thread neither waits for the lock nor writes to the log. push() merges equal lines into one
 * entry with a count, and flush() copies the entries out and passes them to the throttle. A line
 * that finds the lock taken or the buffer full is only counted, and flush() reports that count.
 */
#include <kestrel_rtde_driver/deferred_log.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace kestrel_driver
{
DeferredLog::DeferredLog() : lines_(), count_(0), lost_(0)
{
}

void DeferredLog::push(const Level level, const char* format, ...)
{
  char text[kLineLength];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof(text), format, arguments);
  va_end(arguments);
  std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock())
  {
    lost_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  for (size_t i = 0; i < count_; ++i)
  {
    if (lines_[i].level == level && std::strcmp(lines_[i].text, text) == 0)
    {
      ++lines_[i].times;
      return;
    }
  }
  if (count_ == kCapacity)
  {
    lost_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  Line& line = lines_[count_++];
  line.level = level;
  std::memcpy(line.text, text, sizeof(text));
  line.times = 1;
}

void DeferredLog::flush()
{
  std::array<Line, kCapacity> lines;
  size_t count;
  {
    // Copied out under the lock and written after it is released, as a push() that finds the mutex
    // held loses its line.
    std::lock_guard<std::mutex> lock(mutex_);
    count = count_;
    std::copy(lines_.begin(), lines_.begin() + count, lines.begin());
    count_ = 0;
  }
  for (size_t i = 0; i < count; ++i)
  {
    throttle_.write(lines[i].level, lines[i].text, lines[i].times);
  }
  const uint64_t lost = lost_.exchange(0, std::memory_order_relaxed);
  if (lost > 0)
  {
    throttle_.write(Level::WARN, "Log lines of the RTDE stream were lost (too many different ones at once)", lost);
  }
  throttle_.flushDue();
}
}  // namespace kestrel_driver
