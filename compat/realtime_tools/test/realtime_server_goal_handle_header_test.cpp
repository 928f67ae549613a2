// Built from the goal handle's header alone, as a controller that includes nothing else of actionlib's is.
#include <realtime_tools/realtime_server_goal_handle.h>

#include <type_traits>

#include <actionlib/TestAction.h>
#include <gtest/gtest.h>

// Every member, so that each must compile from what the header brings.
template class realtime_tools::RealtimeServerGoalHandle<actionlib::TestAction>;

namespace
{
using RealtimeGoal = realtime_tools::RealtimeServerGoalHandle<actionlib::TestAction>;

static_assert(std::is_same<RealtimeGoal::Result, actionlib::TestResult>::value, "");
static_assert(std::is_same<RealtimeGoal::Feedback, actionlib::TestFeedback>::value, "");
static_assert(std::is_same<RealtimeGoal::Goal, actionlib::TestGoal>::value, "");
static_assert(std::is_same<RealtimeGoal::GoalHandle, actionlib::ServerGoalHandle<actionlib::TestAction>>::value, "");

TEST(RealtimeServerGoalHandle, KeepsTheResultAndFeedbackItIsGivenThroughItsOwnTypes)
{
  RealtimeGoal::GoalHandle none;
  const RealtimeGoal::ResultPtr result(new RealtimeGoal::Result);
  const RealtimeGoal::FeedbackPtr feedback(new RealtimeGoal::Feedback);
  RealtimeGoal goal(none, result, feedback);
  EXPECT_EQ(result, goal.preallocated_result_);
  EXPECT_EQ(feedback, goal.preallocated_feedback_);
  goal.setFeedback(feedback);
  goal.setFeedback();
  EXPECT_FALSE(goal.valid());
}

}  // namespace
