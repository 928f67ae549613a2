#ifndef KESTREL_CONTROLLERS_TEST_WARNING_LOG_H
#define KESTREL_CONTROLLERS_TEST_WARNING_LOG_H

#include <ros/console.h>

#include <string>
#include <vector>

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

#endif  // KESTREL_CONTROLLERS_TEST_WARNING_LOG_H
