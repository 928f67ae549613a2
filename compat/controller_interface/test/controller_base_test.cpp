/*
 * Drives the state changes of a controller base with no robot or node behind them. A recording
 * subclass is forced into a chosen state and given a single request; the answer, the state reached
 * and the hooks run are then compared with the expected ones. Requests that change the state share
 * a table of cases, while updates, which leave the state alone, are tried in every state by a test
 * of their own.
 */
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

TEST(ControllerBaseTest, RequestsMoveOnlyFromTheirStatesAndRunTheirHookOnce)
{
  struct Case
  {
    const char* what;
    State from;
    Request request;
    bool accepted;
    State to;
    std::vector<std::string> hooks;
  };
  // A refused row has the same state before and after and an empty hook list: a request that is
  // turned down must leave no trace.
  const Case cases[] = {
    { "start before set-up", State::CONSTRUCTED, &ControllerBase::startRequest, false, State::CONSTRUCTED, {} },
    { "first start", State::INITIALIZED, &ControllerBase::startRequest, true, State::RUNNING, { "starting" } },
    { "restart", State::STOPPED, &ControllerBase::startRequest, true, State::RUNNING, { "starting" } },
    { "start after waiting", State::WAITING, &ControllerBase::startRequest, true, State::RUNNING, { "starting" } },
    { "start after abort", State::ABORTED, &ControllerBase::startRequest, true, State::RUNNING, { "starting" } },
    { "second start", State::RUNNING, &ControllerBase::startRequest, false, State::RUNNING, {} },
    { "stop", State::RUNNING, &ControllerBase::stopRequest, true, State::STOPPED, { "stopping" } },
    { "stop while waiting", State::WAITING, &ControllerBase::stopRequest, true, State::STOPPED, { "stopping" } },
    { "stop never started", State::INITIALIZED, &ControllerBase::stopRequest, false, State::INITIALIZED, {} },
    { "second stop", State::STOPPED, &ControllerBase::stopRequest, false, State::STOPPED, {} },
    { "wait", State::STOPPED, &ControllerBase::waitRequest, true, State::WAITING, { "waiting" } },
    { "wait while running", State::RUNNING, &ControllerBase::waitRequest, false, State::RUNNING, {} },
    { "abort", State::RUNNING, &ControllerBase::abortRequest, true, State::ABORTED, { "aborting" } },
    { "abort before set-up", State::CONSTRUCTED, &ControllerBase::abortRequest, false, State::CONSTRUCTED, {} },
    { "second abort", State::ABORTED, &ControllerBase::abortRequest, false, State::ABORTED, {} },
  };
  for (const Case& c : cases)
  {
    HookRecorder controller(c.from);
    EXPECT_EQ((controller.*c.request)(ros::Time(1.0)), c.accepted) << c.what;
    EXPECT_EQ(controller.getState(), c.to) << c.what;
    // Comparing the whole list catches a wrong hook as well as one that ran twice.
    EXPECT_EQ(controller.hooks, c.hooks) << c.what;
  }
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
