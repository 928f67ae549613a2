// Topics that the control loop fills and the publishing thread sends, under a ROS master: a message leaves only
// with a hand-over, is not overwritten before it has left, a busy topic holds up no other, and a loop at a steady
// pace finds its topic free again in each cycle.
#include "inbox.h"

#include <kestrel_rtde_driver/ros/cycle_publisher.h>
#include <kestrel_rtde_driver/ros/cycle_topic.h>

#include <gtest/gtest.h>
#include <ros/ros.h>
#include <std_msgs/Int32.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using kestrel_driver::CyclePublisher;
using kestrel_driver::CycleTopic;

namespace
{
/// Fills the topic's message with value and marks it for the next hand-over; false when the topic is busy.
bool fill(CycleTopic<std_msgs::Int32>& topic, int value)
{
  if (!topic.trylock())
  {
    return false;
  }
  topic.msg_.data = value;
  topic.unlockAndPublish();
  return true;
}
}  // namespace

TEST(CycleTopic, BusyTopicDropsOnlyItsOwnMessage)
{
  ros::NodeHandle nh("/busy");
  CyclePublisher publisher;
  CycleTopic<std_msgs::Int32> first(publisher, nh, "first", 1);
  CycleTopic<std_msgs::Int32> second(publisher, nh, "second", 1);
  Inbox<std_msgs::Int32> first_inbox("/busy/first");
  Inbox<std_msgs::Int32> second_inbox("/busy/second");

  first.lock();
  EXPECT_FALSE(fill(first, 1));
  EXPECT_TRUE(fill(second, 2));
  publisher.handOver();
  first.unlock();
  EXPECT_EQ(second_inbox.waitFor(1).size(), 1u);
  EXPECT_TRUE(first_inbox.waitFor(1, 0.5).empty());

  EXPECT_TRUE(fill(first, 3));
  publisher.handOver();
  const std::vector<std_msgs::Int32> messages = first_inbox.waitFor(1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].data, 3);
}

TEST(CycleTopic, PreparedMessageLeavesOnlyWithAHandOverAndIsNotOverwrittenBefore)
{
  ros::NodeHandle nh("/prepared");
  CyclePublisher publisher;
  CycleTopic<std_msgs::Int32> topic(publisher, nh, "topic", 1);
  Inbox<std_msgs::Int32> inbox("/prepared/topic");

  EXPECT_TRUE(fill(topic, 4));
  EXPECT_TRUE(inbox.waitFor(1, 0.3).empty());
  // The prepared message waits for its hand-over; this one is dropped.
  EXPECT_FALSE(fill(topic, 8));
  publisher.handOver();
  const std::vector<std_msgs::Int32> messages = inbox.waitFor(1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].data, 4);
  // Nothing was left to hand over.
  publisher.handOver();
  EXPECT_EQ(inbox.waitFor(2, 0.3).size(), 1u);
}

TEST(CycleTopic, LoopAtASteadyPaceFindsItsTopicFreeInEveryCycle)
{
  ros::NodeHandle nh("/paced");
  CyclePublisher publisher;
  CycleTopic<std_msgs::Int32> topic(publisher, nh, "topic", 1);
  Inbox<std_msgs::Int32> inbox("/paced/topic");

  // The thread wakes on its own clock after each hand-over is due. A cycle that hands nothing over (its topic
  // busy) must not make it settle into serving every other cycle, which would leave every other fill busy.
  constexpr int CYCLES = 100;
  constexpr int BUSY_CYCLE = 10;
  const std::chrono::milliseconds period(10);
  int filled = 0;
  int last_filled = 0;
  auto due = std::chrono::steady_clock::now();
  for (int i = 1; i <= CYCLES; ++i)
  {
    due += period;
    std::this_thread::sleep_until(due);
    if (i == BUSY_CYCLE)
    {
      topic.lock();
      publisher.handOver();
      topic.unlock();
      continue;
    }
    if (fill(topic, i))
    {
      filled += i > BUSY_CYCLE ? 1 : 0;
      last_filled = i;
    }
    publisher.handOver();
  }
  // Of the cycles after the busy one, a few may find the thread late on a loaded machine, not every other one.
  EXPECT_GE(filled, (CYCLES - BUSY_CYCLE) * 8 / 9);
  std_msgs::Int32 last;
  for (int i = 0; i < 100 && !(inbox.last(last) && last.data == last_filled); ++i)
  {
    ros::Duration(0.02).sleep();
  }
  EXPECT_EQ(last.data, last_filled);
}

int main(int argc, char** argv)
{
  ::testing::InitGoogleTest(&argc, argv);
  ros::init(argc, argv, "cycle_topic_test");
  ros::start();
  ros::AsyncSpinner spinner(1);
  spinner.start();
  return RUN_ALL_TESTS();
}
