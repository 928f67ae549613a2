/*
 * Checks against the real clock that a throttle writes a message at once and folds its repeats
 * into one counted line per interval. Each test captures the log, writes repeats, sleeps past the
 * interval and compares the captured lines. The count goes out through flushDue in the first test
 * and through a later write in the second.
 */
#include "ros/log_capture.h"

#include <kestrel_rtde_driver/log_throttle.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using kestrel_driver::LogLevel;
using kestrel_driver::LogThrottle;
using namespace std::chrono_literals;

TEST(LogThrottle, writesTheFirstLineAtOnceAndRepeatsAsOneCountPerInterval)
{
  LogCapture log;
  LogThrottle throttle(200ms);
  for (int i = 0; i < 50; ++i)
  {
    throttle.write(LogLevel::WARN, "Dropped a package");
  }
  // A count of 3 is one line now and two repeats pending, hence "2 more times" below.
  throttle.write(LogLevel::ERROR, "Another fault", 3);
  throttle.flushDue();
  EXPECT_EQ(log.at(ros::console::levels::Warn), (std::vector<std::string>{ "Dropped a package" }));
  EXPECT_EQ(log.at(ros::console::levels::Error), (std::vector<std::string>{ "Another fault" }));
  EXPECT_LE(throttle.nextDue(), LogThrottle::Clock::now() + 200ms);

  // The earliest due time belongs to the warning; the 10ms margin lets the slightly later error
  // fall due in the same flush.
  std::this_thread::sleep_until(throttle.nextDue() + 10ms);
  throttle.flushDue();
  const std::vector<std::string> warnings = log.at(ros::console::levels::Warn);
  ASSERT_EQ(warnings.size(), 2u);
  // Of 50 writes one went out at once, leaving 49. Only the prefix is compared, since the later
  // digits of the measured time vary.
  EXPECT_EQ(warnings[1].rfind("Dropped a package (49 more times in the last 0.2", 0), 0u) << warnings[1];
  const std::vector<std::string> errors = log.at(ros::console::levels::Error);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[1].rfind("Another fault (2 more times", 0), 0u) << errors[1];
  // Nothing more is pending: no count without repeats.
  EXPECT_EQ(throttle.nextDue(), LogThrottle::Clock::time_point::max());
}

TEST(LogThrottle, aRepeatThatFindsItsCountDueJoinsItAndALineAfterAQuietIntervalIsWrittenAsItself)
{
  LogCapture log;
  LogThrottle throttle(100ms);
  throttle.write(LogLevel::INFO, "Refused a connection");
  throttle.write(LogLevel::INFO, "Refused a connection");
  // No flush in between: the repeat that comes after the interval goes out in the count, not as a line of its own.
  std::this_thread::sleep_for(150ms);
  // The count is 2: the second write and this one.
  throttle.write(LogLevel::INFO, "Refused a connection");
  std::vector<std::string> lines = log.at(ros::console::levels::Info);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Refused a connection");
  EXPECT_EQ(lines[1].rfind("Refused a connection (2 more times", 0), 0u) << lines[1];

  // A quiet interval: the next one is news again.
  std::this_thread::sleep_for(150ms);
  throttle.write(LogLevel::INFO, "Refused a connection");
  lines = log.at(ros::console::levels::Info);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "Refused a connection");
}
