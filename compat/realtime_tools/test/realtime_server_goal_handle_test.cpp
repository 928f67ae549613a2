/*
 * Runs an action server and a client of it in one node and checks what the client sees when a goal
 * is ended or given feedback through a RealtimeGoal. The tests make requests on that wrapper and
 * then call runNonRealtime themselves, since a request reaches the client only through that call.
 * Callbacks run on other threads, so the fixture guards its goals and feedback with a mutex, and
 * the tests poll for state that arrives by message. A ROS master must be running.
 */
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <actionlib/TestAction.h>
#include <actionlib/client/simple_action_client.h>
#include <actionlib/server/action_server.h>
#include <gtest/gtest.h>
#include <ros/ros.h>

#include <realtime_tools/realtime_server_goal_handle.h>

#include "eventually.h"

using actionlib::SimpleClientGoalState;
using Server = actionlib::ActionServer<actionlib::TestAction>;
using Client = actionlib::SimpleActionClient<actionlib::TestAction>;
using RealtimeGoal = realtime_tools::RealtimeServerGoalHandle<actionlib::TestAction>;

namespace
{
/// An action server that accepts every goal and keeps its handle (a cancel only marks it preempting), and a
/// client of it.
class GoalHandleTest : public ::testing::Test
{
protected:
  GoalHandleTest()
    : server_(
          nh_, "test_action", [this](Server::GoalHandle gh) { accept(gh); }, [](Server::GoalHandle) {}, false)
    , client_("test_action")
  {
    // The server is built with auto-start off because accept uses mutex_ and goals_, which are
    // declared after server_ and so do not exist yet while it is constructed.
    server_.start();
    spinner_.start();
    EXPECT_TRUE(client_.waitForServer(ros::Duration(5.0)));
  }

  /// Sends a goal and waits until the server has accepted it.
  Server::GoalHandle send()
  {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      // A test may send several goals; without this, the wait below could end at once on the
      // handle of an earlier one.
      goals_.clear();
    }
    actionlib::TestGoal goal;
    goal.goal = 1;
    client_.sendGoal(goal, Client::SimpleDoneCallback(), Client::SimpleActiveCallback(),
                     [this](const actionlib::TestFeedbackConstPtr& feedback) {
                       std::lock_guard<std::mutex> guard(mutex_);
                       feedback_.push_back(feedback->feedback);
                     });
    // The lock is taken anew at each poll, so accept can get it in between.
    EXPECT_TRUE(eventually([this] {
      std::lock_guard<std::mutex> guard(mutex_);
      return !goals_.empty();
    }));
    // The server accepts before the client hears of it, and the tests compare the client's state
    // with ACTIVE right after this returns.
    EXPECT_TRUE(eventually([this] { return client_.getState() == SimpleClientGoalState::ACTIVE; }));
    std::lock_guard<std::mutex> guard(mutex_);
    return goals_.back();
  }

  /// Feedback values received so far.
  std::vector<int> feedback()
  {
    std::lock_guard<std::mutex> guard(mutex_);
    return feedback_;
  }

  /// A result holding value.
  static actionlib::TestResultConstPtr result(int value)
  {
    actionlib::TestResultPtr result(new actionlib::TestResult);
    result->result = value;
    return result;
  }

  ros::NodeHandle nh_;
  ros::AsyncSpinner spinner_{ 2 };
  Server server_;
  Client client_;

private:
  void accept(Server::GoalHandle gh)
  {
    // Accepted before it is stored, so a handle that send finds in goals_ can already be ended.
    gh.setAccepted();
    std::lock_guard<std::mutex> guard(mutex_);
    goals_.push_back(gh);
  }

  std::mutex mutex_;
  std::vector<Server::GoalHandle> goals_;
  std::vector<int> feedback_;
};

TEST_F(GoalHandleTest, TheFirstRequestOfTheLoopEndsTheGoalOnceRunOutsideIt)
{
  struct Case
  {
    std::string what;
    std::function<void(RealtimeGoal&)> loop;
    SimpleClientGoalState::StateEnum state;
    int result;
  };
  const Case cases[] = {
    { "succeeded with a result", [](RealtimeGoal& g) { g.setSucceeded(result(5)); }, SimpleClientGoalState::SUCCEEDED,
      5 },
    { "aborted without a result", [](RealtimeGoal& g) { g.setAborted(); }, SimpleClientGoalState::ABORTED, 0 },
    { "an abort before a success",
      [](RealtimeGoal& g) {
        // The first request wins: the client must see ABORTED with 2, and the later success with 3
        // is dropped.
        g.setAborted(result(2));
        g.setSucceeded(result(3));
      },
      SimpleClientGoalState::ABORTED, 2 },
    { "the preallocated result",
      [](RealtimeGoal& g) {
        g.preallocated_result_->result = 9;
        g.setSucceeded(g.preallocated_result_);
      },
      SimpleClientGoalState::SUCCEEDED, 9 },
  };
  for (const Case& c : cases)
  {
    Server::GoalHandle gh = send();
    RealtimeGoal goal(gh);
    ASSERT_TRUE(goal.valid()) << c.what;
    c.loop(goal);
    EXPECT_EQ(SimpleClientGoalState::ACTIVE, client_.getState().state_) << c.what << ": nothing before the run";
    goal.runNonRealtime(ros::TimerEvent());
    EXPECT_TRUE(client_.waitForResult(ros::Duration(5.0))) << c.what;
    EXPECT_EQ(c.state, client_.getState().state_) << c.what;
    EXPECT_EQ(c.result, client_.getResult()->result) << c.what;
  }
}

TEST_F(GoalHandleTest, ACancelWaitsForTheClientToAskForIt)
{
  Server::GoalHandle gh = send();
  RealtimeGoal goal(gh);
  goal.setCanceled(result(4));
  goal.runNonRealtime(ros::TimerEvent());
  // That nothing happens cannot be polled for, so this leaves time for a wrongly sent result to
  // arrive.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(SimpleClientGoalState::ACTIVE, client_.getState().state_) << "an unasked cancel waits";

  client_.cancelGoal();
  // cancelGoal only sends a message; a run before the server has marked the goal PREEMPTING would
  // leave it waiting again.
  ASSERT_TRUE(eventually(
      [&] { return gh.getGoalStatus().status == actionlib_msgs::GoalStatus::PREEMPTING; }));
  // The request made before the cancel is still held, so this run ends the goal with its result,
  // 4.
  goal.runNonRealtime(ros::TimerEvent());
  EXPECT_TRUE(client_.waitForResult(ros::Duration(5.0)));
  EXPECT_EQ(SimpleClientGoalState::PREEMPTED, client_.getState().state_);
  EXPECT_EQ(4, client_.getResult()->result);
}

TEST_F(GoalHandleTest, FeedbackIsSentOnceWhileTheGoalIsActive)
{
  Server::GoalHandle gh = send();
  RealtimeGoal goal(gh);
  goal.preallocated_feedback_->feedback = 1;
  goal.setFeedback(goal.preallocated_feedback_);
  actionlib::TestFeedbackPtr newer(new actionlib::TestFeedback);
  newer->feedback = 2;
  // Replaces the value 1 before any run has sent it, so the client receives only 2.
  goal.setFeedback(newer);
  goal.runNonRealtime(ros::TimerEvent());
  // With no new feedback set since the last run, this one must send nothing.
  goal.runNonRealtime(ros::TimerEvent());
  ASSERT_TRUE(eventually([&] { return !feedback().empty(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(std::vector<int>{ 2 }, feedback()) << "the newer feedback, once";

  goal.setSucceeded();
  goal.runNonRealtime(ros::TimerEvent());
  EXPECT_TRUE(client_.waitForResult(ros::Duration(5.0)));
  goal.setFeedback(newer);
  goal.runNonRealtime(ros::TimerEvent());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(std::vector<int>{ 2 }, feedback()) << "no feedback once the goal has ended";
}

TEST(RealtimeServerGoalHandle, AnEmptyHandleIsInvalidAndIgnoresRequests)
{
  Server::GoalHandle none;
  RealtimeGoal goal(none);
  EXPECT_FALSE(goal.valid());
  goal.setSucceeded();
  goal.runNonRealtime(ros::TimerEvent());
  // Both messages are allocated even for an empty handle, so a loop can fill them without
  // checking.
  EXPECT_NE(nullptr, goal.preallocated_result_);
  EXPECT_NE(nullptr, goal.preallocated_feedback_);
}

}  // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  ros::init(argc, argv, "realtime_server_goal_handle_test");
  return RUN_ALL_TESTS();
}
