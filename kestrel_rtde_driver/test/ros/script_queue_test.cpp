#include <kestrel_rtde_driver/ros/script_queue.h>

#include "log_capture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace
{
/// A robot whose first script is held until `release`: everything pushed meanwhile has to wait in the queue.
class SlowRobot
{
public:
  void send(const std::string& script)
  {
    std::unique_lock<std::mutex> lock(mutex_);
    received_.push_back(script);
    changed_.notify_all();
    // Waiting gives up the mutex, so waitFor and release can get in. Once set, released_ stays
    // true and later scripts pass straight through.
    changed_.wait(lock, [this] { return released_; });
  }
  void release()
  {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  /// Waits until `count` scripts came; what came by then.
  std::vector<std::string> waitFor(std::size_t count)
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // The limit of 10 s turns a lost script into a failed comparison instead of a test that hangs.
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return received_.size() >= count; });
    return received_;
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> received_;
  bool released_ = false;
};
}  // namespace

TEST(ScriptQueue, SendsABurstInOrderAndOneWarningCountsWhatDidNotFit)
{
  struct Case
  {
    std::size_t capacity;
    std::size_t burst;  // pushed while the first script is being sent
    const char* warning;
  };
  const Case cases[] = {
    { 100, 100, nullptr },
    { 3, 3, nullptr },
    { 3, 5, "Dropped 2 script_command message(s) that came while 3 others waited to be sent to the robot." },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE("capacity " + std::to_string(c.capacity) + ", burst " + std::to_string(c.burst));
    LogCapture log;
    SlowRobot robot;
    std::vector<std::string> expected = { "first" };
    {
      kestrel_driver::ScriptQueue queue([&robot](const std::string& s) { robot.send(s); }, c.capacity);
      queue.push("first");
      // The first script must have left the queue before the burst, or it would take up a place.
      // With capacity 3 and a burst of 5, scripts 0 to 2 then wait and 2 are dropped.
      ASSERT_EQ(robot.waitFor(1).size(), 1u);
      for (std::size_t i = 0; i < c.burst; ++i)
      {
        queue.push("script " + std::to_string(i));
        if (i < c.capacity)
        {
          expected.push_back("script " + std::to_string(i));
        }
      }
      robot.release();
      EXPECT_EQ(robot.waitFor(expected.size()), expected);
      queue.push("after");
      expected.push_back("after");
      EXPECT_EQ(robot.waitFor(expected.size()), expected);
    }
    const std::vector<std::string> warnings = log.at(ros::console::levels::Warn);
    if (c.warning)
    {
      EXPECT_EQ(warnings, std::vector<std::string>{ c.warning });
    }
    else
    {
      EXPECT_TRUE(warnings.empty());
    }
  }
}
