/*
 * Maps each LogLevel to its rosconsole macro; the text goes through "%s", so percent signs in it
 * print literally.
 */
#include <kestrel_rtde_driver/log_level.h>

#include <ros/console.h>

namespace kestrel_driver
{
void writeLogLine(const LogLevel level, const char* text)
{
  switch (level)
  {
    case LogLevel::INFO:
      ROS_INFO("%s", text);
      break;
    case LogLevel::WARN:
      ROS_WARN("%s", text);
      break;
    case LogLevel::ERROR:
      ROS_ERROR("%s", text);
      break;
  }
}
}  // namespace kestrel_driver
