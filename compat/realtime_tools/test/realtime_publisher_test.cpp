#include <dirent.h>
#include <sched.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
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

/// The ids of this process's threads that run under SCHED_BATCH.
std::vector<int> batchThreads()
{
  std::vector<int> ids;
  DIR* tasks = opendir("/proc/self/task");
  for (dirent* task = readdir(tasks); task != nullptr; task = readdir(tasks))
  {
    const int tid = std::atoi(task->d_name);
    if (tid > 0 && sched_getscheduler(tid) == SCHED_BATCH)
    {
      ids.push_back(tid);
    }
  }
  closedir(tasks);
  return ids;
}

/// How often the thread tid has gone to sleep so far.
long sleepsOf(int tid)
{
  std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
  std::string line;
  while (std::getline(status, line))
  {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
    {
      return std::stol(line.substr(line.find(':') + 1));
    }
  }
  return -1;
}

/// Fills the publisher's message with value and hands it over; false when the publisher is busy.
bool fill(Publisher& publisher, int value)
{
  if (!publisher.trylock())
  {
    return false;
  }
  publisher.msg_.data = value;
  publisher.unlockAndPublish();
  return true;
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

TEST(RealtimePublisher, APublisherWhoseLockIsHeldHoldsUpNoOther)
{
  Publisher held(ros::NodeHandle(), "held", 10);
  Publisher free(ros::NodeHandle(), "free", 10);
  Received held_received("held");
  Received free_received("free");
  ASSERT_TRUE(held_received.connected() && free_received.connected());

  handOver(held, 1);
  ASSERT_TRUE(held_received.count(1));
  held.lock();
  for (int value = 1; value <= 20; ++value)
  {
    handOver(free, value);
  }
  EXPECT_TRUE(free_received.count(20));
  EXPECT_FALSE(fill(held, 2));
  held.unlock();
  handOver(held, 3);
  ASSERT_TRUE(held_received.count(2));
  EXPECT_EQ((std::vector<int>{ 1, 3 }), held_received.values());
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

TEST(RealtimePublisher, PublishersShareOneBatchThreadThatDoesNotPreemptTheLoopOnWaking)
{
  const std::size_t before = batchThreads().size();
  Publisher first(ros::NodeHandle(), "batch_first", 10);
  Publisher second(ros::NodeHandle(), "batch_second", 10);
  EXPECT_TRUE(eventually([&] { return batchThreads().size() == before + 1; }));
  first.stop();
  EXPECT_EQ(before + 1, batchThreads().size());
  second.stop();
  EXPECT_EQ(before, batchThreads().size());
}

TEST(RealtimePublisher, LoopAtASteadyPaceFindsItsPublishersFreeAndWakesTheThreadAboutOncePerCycle)
{
  // As the node's loop: three publishers filled in every 2 ms cycle, one in every fourth. The thread must take
  // each message before the next cycle, without being woken, and without looking many times per cycle.
  std::vector<std::unique_ptr<Publisher>> publishers;
  for (const char* topic : { "paced_1", "paced_2", "paced_3", "paced_slow" })
  {
    publishers.emplace_back(new Publisher(ros::NodeHandle(), topic, 10));
  }
  Received received("paced_1");
  ASSERT_TRUE(received.connected());
  const std::vector<int> threads = batchThreads();
  ASSERT_EQ(1u, threads.size());

  constexpr int WARM_UP = 100;
  constexpr int CYCLES = 1000;
  const std::chrono::milliseconds period(2);
  int fills = 0;
  int busy = 0;
  int last_filled = 0;
  long sleeps_before = 0;
  auto due = std::chrono::steady_clock::now();
  for (int i = 1; i <= WARM_UP + CYCLES; ++i)
  {
    due += period;
    std::this_thread::sleep_until(due);
    if (i == WARM_UP)
    {
      sleeps_before = sleepsOf(threads[0]);
    }
    for (std::size_t p = 0; p < publishers.size(); ++p)
    {
      const bool filled = (p < 3 || i % 4 == 0) ? fill(*publishers[p], i) : true;
      fills += i > WARM_UP && (p < 3 || i % 4 == 0) ? 1 : 0;
      busy += i > WARM_UP && !filled ? 1 : 0;
      last_filled = p == 0 && filled ? i : last_filled;
    }
  }
  const long sleeps = sleepsOf(threads[0]) - sleeps_before;
  // A loaded machine may make the thread late now and then, not often: a thread that serves every other cycle
  // leaves half of them busy.
  EXPECT_LE(busy, fills / 4);
  EXPECT_LE(sleeps, 2 * CYCLES);
  ASSERT_TRUE(eventually([&] {
    const std::vector<int> values = received.values();
    return !values.empty() && values.back() == last_filled;
  }));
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
