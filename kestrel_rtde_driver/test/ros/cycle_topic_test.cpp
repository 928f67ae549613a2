// Topics that the control loop fills and the publishing thread sends, under a ROS master: a message leaves only
// with a hand-over, is not overwritten before it has left, and a busy topic holds up no other.
#include "inbox.h"

#include <kestrel_rtde_driver/ros/cycle_publisher.h>
#include <kestrel_rtde_driver/ros/cycle_topic.h>

#include <gtest/gtest.h>
#include <ros/ros.h>
#include <std_msgs/Int32.h>

#include <string>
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

int main(int argc, char** argv)
{
  ::testing::InitGoogleTest(&argc, argv);
  ros::init(argc, argv, "cycle_topic_test");
  ros::start();
  ros::AsyncSpinner spinner(1);
  spinner.start();
  return RUN_ALL_TESTS();
}
