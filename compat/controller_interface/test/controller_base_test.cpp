#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <controller_interface/controller_base.h>

namespace
{
using controller_interface::ControllerBase;
using State = ControllerBase::ControllerState;

/// A controller put straight into a given state that records which of its hooks ran.
class HookRecorder : public ControllerBase
{
public:
  explicit HookRecorder(State state)
  {
    // state_ is protected, so a subclass may set it directly. This reaches states such as ABORTED
    // without a set-up and start first, whose hooks would otherwise be in the record too.
    state_ = state;
  }

  void starting(const ros::Time& /*time*/) override
  {
    hooks.emplace_back("starting");
  }

  void update(const ros::Time& /*time*/, const ros::Duration& /*period*/) override
  {
    hooks.emplace_back("update");
  }

  void stopping(const ros::Time& /*time*/) override
  {
    hooks.emplace_back("stopping");
  }

  void waiting(const ros::Time& /*time*/) override
  {
    hooks.emplace_back("waiting");
  }

  void aborting(const ros::Time& /*time*/) override
  {
    hooks.emplace_back("aborting");
  }

  bool initRequest(hardware_interface::RobotHW* /*robot_hw*/, ros::NodeHandle& /*root_nh*/,
                   ros::NodeHandle& /*controller_nh*/, ClaimedResources& /*claimed_resources*/) override
  {
    // Pure virtual in the base, so it needs a body; the tests set the state through the
    // constructor instead.
    return false;
  }

  /// The hooks that ran, in order.
  std::vector<std::string> hooks;
};

// Start, stop, wait and abort share this signature, so a table row can hold any of them.
// updateRequest also takes a period and returns nothing, so it does not fit.
typedef bool (ControllerBase::*Request)(const ros::Time&);

const State kSetUp[] = { State::INITIALIZED, State::RUNNING, State::STOPPED, State::WAITING, State::ABORTED };

TEST(ControllerBaseTest, EveryRequestIsCarriedOutFromEveryStateOnceSetUp)
{
  struct Case
  {
    const char* what;
    Request request;
    State to;
    const char* hook;
  };
  const Case cases[] = {
    { "start", &ControllerBase::startRequest, State::RUNNING, "starting" },
    { "stop", &ControllerBase::stopRequest, State::STOPPED, "stopping" },
    { "wait", &ControllerBase::waitRequest, State::WAITING, "waiting" },
    { "abort", &ControllerBase::abortRequest, State::ABORTED, "aborting" },
  };
  for (const Case& c : cases)
  {
    for (State from : kSetUp)
    {
      HookRecorder controller(from);
      EXPECT_TRUE((controller.*c.request)(ros::Time(1.0))) << c.what << " from state " << from;
      EXPECT_EQ(controller.getState(), c.to) << c.what << " from state " << from;
      EXPECT_EQ(controller.hooks, std::vector<std::string>{ c.hook }) << c.what << " from state " << from;
    }
    HookRecorder unset(State::CONSTRUCTED);
    EXPECT_FALSE((unset.*c.request)(ros::Time(1.0))) << c.what << " before set-up";
    EXPECT_EQ(unset.getState(), State::CONSTRUCTED) << c.what << " before set-up";
    EXPECT_TRUE(unset.hooks.empty()) << c.what << " before set-up";
  }
}

TEST(ControllerBaseTest, EachStateIsReportedByItsOwnQuery)
{
  HookRecorder controller(State::CONSTRUCTED);
  EXPECT_FALSE(controller.isInitialized() || controller.isRunning() || controller.isStopped() ||
               controller.isWaiting() || controller.isAborted())
      << "nothing holds before set-up";
  HookRecorder set_up(State::INITIALIZED);
  set_up.waitRequest(ros::Time(1.0));
  set_up.waitRequest(ros::Time(2.0));
  EXPECT_TRUE(set_up.isWaiting());
  EXPECT_EQ(set_up.hooks, (std::vector<std::string>{ "waiting", "waiting" })) << "each wait runs waiting()";
  set_up.startRequest(ros::Time(3.0));
  EXPECT_TRUE(set_up.isRunning());
  EXPECT_FALSE(set_up.isWaiting()) << "a start ends the wait";
  set_up.stopRequest(ros::Time(4.0));
  EXPECT_TRUE(set_up.isStopped());
  set_up.abortRequest(ros::Time(5.0));
  EXPECT_TRUE(set_up.isAborted());
  EXPECT_FALSE(set_up.isStopped());
}

TEST(ControllerBaseTest, UpdateRequestUpdatesOnlyWhileRunning)
{
  for (State state : { State::CONSTRUCTED, State::INITIALIZED, State::RUNNING, State::STOPPED, State::WAITING,
                       State::ABORTED })
  {
    HookRecorder controller(state);
    controller.updateRequest(ros::Time(1.0), ros::Duration(0.002));
    // The state prints as its enumerator's number, so "state 2" in a failure means RUNNING.
    EXPECT_EQ(controller.hooks.size(), state == State::RUNNING ? 1u : 0u) << "state " << state;
  }
}

}  // namespace
