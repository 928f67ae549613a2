#ifndef KESTREL_RTDE_DRIVER_LOG_LEVEL_H
#define KESTREL_RTDE_DRIVER_LOG_LEVEL_H

namespace kestrel_driver
{
/// The rosconsole levels that the library's own lines use.
enum class LogLevel
{
  INFO,
  WARN,
  ERROR
};

/// Writes text to rosconsole at level. Not real-time safe: logs.
void writeLogLine(LogLevel level, const char* text);
}  // namespace kestrel_driver

#endif
