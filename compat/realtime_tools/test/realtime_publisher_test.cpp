/*
 * Tests RealtimePublisher from the hand-over of a message to its arrival at a subscriber in the
 * same process. Test code hands messages over with trylock() and unlockAndPublish(), the
 * publisher's own thread publishes them, and the spinner thread started in main() stores them in
 * Received. As three threads take part, the tests poll through eventually() where a result depends
 * on another thread's progress.
 */
#include <dirent.h>
#include <sched.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <ros/ros.h>
#include <std_msgs/Int32.h>

#include <realtime_tools/realtime_publisher.h>

#include "eventually.h"

using Publisher = realtime_tools::RealtimePublisher<std_msgs::Int32>;

namespace
{
/// Subscribes to a topic and keeps what arrives.
class Received
{
public:
  explicit Received(const std::string& topic)
    : subscriber_(ros::NodeHandle().subscribe(topic, 10000, &Received::store, this))
  {
  }

  /// Waits until a publisher is connected.
  bool connected() const
  {
    return eventually([this] { return subscriber_.getNumPublishers() > 0; });
  }

  /// The values received so far, in order.
  std::vector<int> values() const
  {
    std::lock_guard<std::mutex> guard(mutex_);
    return values_;
  }

  /// Waits until count values have arrived.
  bool count(std::size_t count) const
  {
    return eventually([this, count] { return values().size() >= count; });
  }

private:
  void store(const std_msgs::Int32& msg)
  {
    std::lock_guard<std::mutex> guard(mutex_);
    values_.push_back(msg.data);
  }

  mutable std::mutex mutex_;
  std::vector<int> values_;
  // Declared last: callbacks on the spinner thread may start before the constructor ends, and the
  // mutex and vector they use must exist by then and outlive the subscription.
  ros::Subscriber subscriber_;
};

/// The number of this process's threads that run under SCHED_BATCH.
int batchThreads()
{
  int count = 0;
  DIR* tasks = opendir("/proc/self/task");
  for (dirent* task = readdir(tasks); task != nullptr; task = readdir(tasks))
  {
    // The entries "." and ".." convert to 0 and are skipped as no thread id.
    const int tid = std::atoi(task->d_name);
    count += tid > 0 && sched_getscheduler(tid) == SCHED_BATCH ? 1 : 0;
  }
  closedir(tasks);
  return count;
}

/// Whether trylock() succeeds now; a lock it takes is released again.
bool canLock(Publisher& publisher)
{
  if (!publisher.trylock())
  {
    return false;
  }
  publisher.unlock();
  return true;
}

/// Hands value over, retrying trylock() until the previous message has been taken.
void handOver(Publisher& publisher, int value)
{
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_TRUE(eventually([&] { return publisher.trylock(); }));
  publisher.msg_.data = value;
  publisher.unlockAndPublish();
}

TEST(RealtimePublisher, TrylockFailsUntilTheThreadHasTakenTheMessage)
{
  Publisher publisher;
  ASSERT_TRUE(publisher.trylock());
  publisher.msg_.data = 7;
  publisher.unlockAndPublish();
  // Nothing takes the message before init() starts the thread.
  EXPECT_FALSE(canLock(publisher));

  Received received("handed_over");
  // Latched, so the 7 still arrives if the subscriber connects after it was published.
  publisher.init(ros::NodeHandle(), "handed_over", 10, true);
  EXPECT_TRUE(eventually([&] { return canLock(publisher); }));
  ASSERT_TRUE(received.count(1));
  EXPECT_EQ(std::vector<int>{ 7 }, received.values());
}

TEST(RealtimePublisher, TrylockFailsWhileAnotherThreadHoldsTheLock)
{
  Publisher publisher(ros::NodeHandle(), "locked", 10);
  // try_lock() on a std::mutex is undefined in the thread that already holds it, so the attempt
  // runs on another thread.
  auto canLockElsewhere = [&] { return std::async(std::launch::async, [&] { return canLock(publisher); }).get(); };
  publisher.lock();
  EXPECT_FALSE(canLockElsewhere());
  publisher.unlock();
  EXPECT_TRUE(canLockElsewhere());
}

TEST(RealtimePublisher, SubscriberReceivesEveryHandedOverMessageInOrder)
{
  Publisher publisher(ros::NodeHandle(), "stream", 10000);
  Received received("stream");
  // This topic is not latched: values sent before the connection would be missing from the
  // comparison.
  ASSERT_TRUE(received.connected());

  std::vector<int> sent;
  for (int value = 1; value <= 500; ++value)
  {
    handOver(publisher, value);
    sent.push_back(value);
  }
  ASSERT_TRUE(received.count(sent.size()));
  EXPECT_EQ(sent, received.values());
}

TEST(RealtimePublisher, ThreadRunsAsABatchThreadThatDoesNotPreemptTheLoopOnWaking)
{
  const int before = batchThreads();
  Publisher publisher(ros::NodeHandle(), "batch", 10);
  // The thread sets its policy itself once it runs, so the count may rise a little after
  // construction.
  EXPECT_TRUE(eventually([&] { return batchThreads() == before + 1; }));
  publisher.stop();
  EXPECT_EQ(before, batchThreads());
}

TEST(RealtimePublisher, StopPublishesWhatWasHandedOverAndEndsTheThread)
{
  Publisher publisher(ros::NodeHandle(), "last_words", 10);
  Received received("last_words");
  ASSERT_TRUE(received.connected());
  handOver(publisher, 1);
  handOver(publisher, 2);
  // The 2 may still be pending here; the publishing loop returns only when nothing is pending, so
  // it goes out first.
  publisher.stop();
  ASSERT_TRUE(received.count(2));
  EXPECT_EQ((std::vector<int>{ 1, 2 }), received.values());

  // With the thread gone the lock is still free, so this hand-over succeeds, but nothing takes the
  // 3 and the next trylock() fails.
  handOver(publisher, 3);
  EXPECT_FALSE(canLock(publisher));
}

}  // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  ros::init(argc, argv, "realtime_publisher_test");
  ros::AsyncSpinner spinner(1);
  spinner.start();
  return RUN_ALL_TESTS();
}
