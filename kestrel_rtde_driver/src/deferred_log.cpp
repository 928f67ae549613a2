#include <kestrel_rtde_driver/deferred_log.h>

#include <ros/console.h>

#include <cstdarg>
#include <cstdio>

namespace kestrel_driver
{
DeferredLog::DeferredLog() : lines_(), count_(0), lost_(0)
{
}

void DeferredLog::push(const Level level, const char* format, ...)
{
  std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock() || count_ == CAPACITY)
  {
    lost_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  Line& line = lines_[count_++];
  line.level = level;
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line.text, sizeof(line.text), format, arguments);
  va_end(arguments);
}

void DeferredLog::flush()
{
  std::array<Line, CAPACITY> lines;
  size_t count;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    count = count_;
    std::copy(lines_.begin(), lines_.begin() + count, lines.begin());
    count_ = 0;
  }
  for (size_t i = 0; i < count; ++i)
  {
    switch (lines[i].level)
    {
      case Level::INFO:
        ROS_INFO("%s", lines[i].text);
        break;
      case Level::WARN:
        ROS_WARN("%s", lines[i].text);
        break;
      case Level::ERROR:
        ROS_ERROR("%s", lines[i].text);
        break;
    }
  }
  const uint64_t lost = lost_.exchange(0, std::memory_order_relaxed);
  if (lost > 0)
  {
    ROS_WARN("%llu log lines of the RTDE stream were lost (too many at once)", static_cast<unsigned long long>(lost));
  }
}
}  // namespace kestrel_driver
