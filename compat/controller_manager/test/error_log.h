#ifndef CONTROLLER_MANAGER_TEST_ERROR_LOG_H
#define CONTROLLER_MANAGER_TEST_ERROR_LOG_H

#include <mutex>
#include <string>
#include <vector>

#include <ros/console.h>

namespace controller_manager_test
{
/// Records the text of every ERROR logged, from any thread, while it exists.
class ErrorLog : public ros::console::LogAppender
{
public:
  ErrorLog()
  {
    ros::console::register_appender(this);
  }

  ~ErrorLog() override
  {
    ros::console::deregister_appender(this);
  }

  void log(ros::console::Level level, const char* str, const char* /*file*/, const char* /*function*/,
           int /*line*/) override
  {
    if (level == ros::console::levels::Error)
    {
      std::lock_guard<std::mutex> lock(mutex_);
      errors_.emplace_back(str);
    }
  }

  /// All errors so far, one per line.
  std::string text()
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string all;
    for (const std::string& error : errors_)
    {
      all += error + "\n";
    }
    return all;
  }

private:
  std::mutex mutex_;
  std::vector<std::string> errors_;
};

}  // namespace controller_manager_test

#endif  // CONTROLLER_MANAGER_TEST_ERROR_LOG_H
