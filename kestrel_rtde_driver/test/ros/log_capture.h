/*
 * Hooks itself into rosconsole on construction and unhooks on destruction, storing level and text
 * in between. Lines are not cleared while it lives, so a test that wants a clean record builds a
 * new one.
 */
#ifndef KESTREL_RTDE_DRIVER_TEST_ROS_LOG_CAPTURE_H
#define KESTREL_RTDE_DRIVER_TEST_ROS_LOG_CAPTURE_H

#include <ros/console.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

/// Records every rosconsole message while it exists, from any thread.
class LogCapture : public ros::console::LogAppender
{
public:
  using Line = std::pair<ros::console::Level, std::string>;

  LogCapture()
  {
    ros::console::register_appender(this);
  }
  ~LogCapture() override
  {
    ros::console::deregister_appender(this);
  }

  void log(ros::console::Level level, const char* str, const char* /*file*/, const char* /*function*/,
           int /*line*/) override
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Copies the text, so the record does not depend on how long `str` stays valid.
    lines_.emplace_back(level, str);
  }

  /// The messages of the given level, in order.
  std::vector<std::string> at(ros::console::Level level) const
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> found;
    for (const Line& line : lines_)
    {
      // Matches the level exactly: asking for Error does not return Fatal lines.
      if (line.first == level)
      {
        found.push_back(line.second);
      }
    }
    return found;
  }

private:
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
};

#endif
