/*
 * Builds a log line with local time and milliseconds in a fixed buffer and hands it to stderr in a
 * single write.
 */
#include <kestrel_robot_sim/log.h>

#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace kestrel_robot_sim
{
void logLine(const char* format, ...)
{
  char line[1024];
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  size_t used = strftime(line, sizeof(line), "%Y-%m-%dT%H:%M:%S", &local);
  used += snprintf(line + used, sizeof(line) - used, ".%03ld kestrel_robot_sim: ", now.tv_nsec / 1000000);
  va_list args;
  va_start(args, format);
  // vsnprintf returns the full length even when it cuts: after a 43 byte prefix, 2000 more give
  // 2043, limited below to 1022.
  const int text = vsnprintf(line + used, sizeof(line) - used, format, args);
  va_end(args);
  // A longer text is cut; the line still ends with its newline.
  used = text < 0 ? used : std::min(sizeof(line) - 2, used + static_cast<size_t>(text));
  line[used++] = '\n';
  ssize_t ignored = write(STDERR_FILENO, line, used);
  (void)ignored;
}
}  // namespace kestrel_robot_sim
