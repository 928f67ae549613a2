#ifndef HARDWARE_INTERFACE_TEST_WARNING_LOG_H
#define HARDWARE_INTERFACE_TEST_WARNING_LOG_H

#include <string>
#include <vector>

#include <ros/console.h>

/// Records the text of every warning logged while it exists (rosconsole takes one such recorder at a time).
class WarningLog : public ros::console::LogAppender
{
public:
  WarningLog()
  {
    ros::console::register_appender(this);
  }

  ~WarningLog() override
  {
    ros::console::deregister_appender(this);
  }

  void log(ros::console::Level level, const char* str, const char* /*file*/, const char* /*function*/,
           int /*line*/) override
  {
    if (level == ros::console::levels::Warn)
    {
      messages.emplace_back(str);
    }
  }

  /// The warnings, oldest first.
  std::vector<std::string> messages;
};

#endif  // HARDWARE_INTERFACE_TEST_WARNING_LOG_H
