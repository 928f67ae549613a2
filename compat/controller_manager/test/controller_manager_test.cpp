/*
 * Runs a ControllerManager against a recording test robot and checks states, logged errors and the
 * exact order of robot and controller events. The test thread plays the control loop through
 * Rig::cycle(), while requests that need the loop run on a second thread until they return. Time
 * in the loop is simulated in steps of 2 ms and does not follow the real clock. Most tests switch
 * "a" on first, then clear the robot's records or take a baseline, so that only the switch under
 * test is counted. The replaced global operator new lets one test prove that steady updates
 * allocate nothing.
 */
#include <chrono>
#include <cstdlib>
#include <future>
#include <map>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <ros/ros.h>

#include <controller_interface/controller.h>
#include <controller_manager/controller_loader_interface.h>
#include <controller_manager/controller_manager.h>
#include <controller_manager_msgs/ListControllerTypes.h>
#include <controller_manager_msgs/ReloadControllerLibraries.h>
#include <controller_manager_msgs/SwitchController.h>

#include "error_log.h"
#include "test_robot.h"

namespace
{
/// Counts the allocations of the thread that sets it.
thread_local bool count_allocations = false;
// Being thread_local, the count leaves out whatever a spinner or request thread allocates
// meanwhile.
thread_local int allocations = 0;
}  // namespace

// Replaces the allocator for the whole test program. The standard array form forwards to this one,
// so new[] is counted as well.
void* operator new(std::size_t size)
{
  if (count_allocations)
  {
    ++allocations;
  }
  // malloc(0) may return null, which would look like exhausted memory here, so an empty request
  // asks for one byte.
  if (void* memory = std::malloc(size == 0 ? 1 : size))
  {
    return memory;
  }
  throw std::bad_alloc();
}

// Memory comes from malloc() above, so both forms of delete have to hand it to free().
void operator delete(void* memory) noexcept
{
  std::free(memory);
}

// The sized form, which the compiler may choose from C++14 on; it must stay paired with the
// malloc() above too.
void operator delete(void* memory, std::size_t /*size*/) noexcept
{
  std::free(memory);
}

namespace controller_manager_test
{
namespace
{
using controller_interface::ControllerBase;
typedef controller_manager_msgs::SwitchController::Request SwitchRequest;
typedef std::vector<std::string> Names;

const int STRICT = SwitchRequest::STRICT;
const int BEST_EFFORT = SwitchRequest::BEST_EFFORT;

/// A test robot with a controller manager in the namespace of controller.test's parameters; this thread plays
/// the control loop, requests run on another thread as a service's would.
class Rig
{
public:
  Rig() : cm_(&robot_, ros::NodeHandle("/cm_test"))
  {
  }

  /// Loads each of names, expecting success.
  void load(const Names& names)
  {
    // A failed ASSERT leaves only this function: the remaining names are not loaded, but the
    // calling test goes on.
    for (const std::string& name : names)
    {
      ASSERT_TRUE(cm_.loadController(name)) << name;
    }
  }

  /// Runs request on another thread while this one runs control cycles, until it is done.
  template <class Request>
  auto asService(Request request) -> decltype(request())
  {
    // A switch waits for the control loop to take it, so calling it directly on this thread would
    // block the very cycles it waits for.
    auto result = std::async(std::launch::async, request);
    // The number of cycles depends on how long the request takes and may be zero if it returns
    // within the first millisecond. Tests that count updates therefore read their baseline after
    // the switch.
    while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
    {
      cycle();
    }
    return result.get();
  }

  /// switchController() as a service would call it.
  bool switchControllers(const Names& start, const Names& stop, int strictness = STRICT)
  {
    return asService([&] { return cm_.switchController(start, stop, strictness); });
  }

  /// One control cycle.
  void cycle(bool reset = false)
  {
    // The first cycle runs at 100.002. Switch timeouts are measured on the time passed to the
    // update, so cycles use them up, not the real clock.
    time_ += ros::Duration(0.002);
    cm_.update(time_, ros::Duration(0.002), reset);
  }

  /// The states of the named controllers; -1 for one that is not loaded.
  std::vector<int> states(const Names& names)
  {
    std::vector<int> result;
    for (const std::string& name : names)
    {
      const ControllerBase* controller = cm_.getControllerByName(name);
      result.push_back(controller == nullptr ? -1 : controller->getState());
    }
    return result;
  }

  // Declared before cm_, which is built with its address: members are constructed in this order
  // and destroyed in reverse, so the robot outlives the manager.
  TestRobot robot_;
  controller_manager::ControllerManager cm_;
  ErrorLog errors_;

private:
  ros::Time time_{ 100.0 };
};

const int RUNNING = ControllerBase::RUNNING;
const int INITIALIZED = ControllerBase::INITIALIZED;
const int STOPPED = ControllerBase::STOPPED;

// Each case must fail, log its reason and leave no controller of that name behind. The expected
// text is searched for as a part of the log, so a case may give only the telling piece of the
// message.
TEST(ControllerManagerTest, LoadRefusesWithAnErrorThatSaysWhy)
{
  struct Case
  {
    const char* name;
    std::string error;
  };
  const Case cases[] = {
    { "a", "Could not load controller 'a': a controller of that name is loaded already." },
    { "untyped", "Could not load controller 'untyped': its type is not set. Check that the parameter "
                 "'/cm_test/untyped/type' exists" },
    { "unknown", "controller type 'nobody/NoSuchController' does not exist. Check the spelling against "
                 "'rosservice call /cm_test/controller_manager/list_controller_types'" },
    { "failing", "Could not load controller 'failing': initializing it failed. Check its parameters in "
                 "'/cm_test/failing'" },
    { "throwing", "Could not load controller 'throwing' of type 'controller_manager_test/RecordingController': "
                  "set-up blew up" },
    { "effort", "This controller requires a hardware interface of type 'hardware_interface::EffortJointInterface'. "
                "Make sure this is registered in the hardware_interface::RobotHW class." },
    { "bad name", "Could not load controller 'bad name': not a valid ROS name." },
    { "", "Could not load controller '': not a valid ROS name." },
    { "~private", "Could not load controller '~private': not a valid ROS name." },
  };
  Rig rig;
  rig.load({ "a" });
  for (const Case& c : cases)
  {
    EXPECT_FALSE(rig.cm_.loadController(c.name)) << c.name;
    EXPECT_NE(rig.errors_.text().find(c.error), std::string::npos) << c.name << " logged:\n" << rig.errors_.text();
    // Wrapping the literal in std::string compares characters and not pointers. Only "a" may be
    // found, because it was loaded before the cases ran.
    EXPECT_EQ(rig.cm_.getControllerByName(c.name) != nullptr, c.name == std::string("a")) << c.name;
  }
  EXPECT_EQ(rig.states({ "a" }), std::vector<int>{ INITIALIZED }) << "the loaded one stays as it was";
}

// STRICT refuses the whole request for one name that cannot be used: with { "b", "nobody" } even
// "b" stays INITIALIZED and the robot sees no doSwitch. BEST_EFFORT drops such names and carries
// out the rest.
TEST(ControllerManagerTest, SwitchResolvesNamesByStrictness)
{
  // "a" runs and "b" is loaded before each case.
  struct Case
  {
    const char* what;
    int strictness;
    Names start, stop;
    bool ok;
    std::vector<int> states;
    Names events;
  };
  // Traced for "best effort skips": "nobody" is unknown and "a" runs already, so only "b" is left
  // to start; "b" does not run yet, so nothing is left to stop. The events are then doSwitch and
  // "b starting". A name given twice starts its controller once.
  const Case cases[] = {
    { "strict, unknown", STRICT, { "b", "nobody" }, {}, false, { RUNNING, INITIALIZED }, {} },
    { "strict, running already", STRICT, { "b", "a" }, {}, false, { RUNNING, INITIALIZED }, {} },
    { "strict, not running", STRICT, {}, { "b" }, false, { RUNNING, INITIALIZED }, {} },
    { "strict, stop one and start the other", STRICT, { "b" }, { "a" }, true, { STOPPED, RUNNING },
      { "doSwitch", "a stopping", "b starting" } },
    { "strict, restart", STRICT, { "a" }, { "a" }, true, { RUNNING, INITIALIZED },
      { "doSwitch", "a stopping", "a starting" } },
    { "strict, twice the same name", STRICT, { "b", "b" }, {}, true, { RUNNING, RUNNING },
      { "doSwitch", "b starting" } },
    { "best effort skips", BEST_EFFORT, { "nobody", "a", "b" }, { "b", "nobody" }, true, { RUNNING, RUNNING },
      { "doSwitch", "b starting" } },
    { "0 is best effort", 0, { "b", "a" }, { "nobody" }, true, { RUNNING, RUNNING }, { "doSwitch", "b starting" } },
    { "best effort, nothing left", BEST_EFFORT, { "a" }, { "b" }, true, { RUNNING, INITIALIZED }, { "doSwitch" } },
    { "unknown strictness", 3, { "b" }, {}, false, { RUNNING, INITIALIZED }, {} },
  };
  for (const Case& c : cases)
  {
    Rig rig;
    rig.load({ "a", "b" });
    ASSERT_TRUE(rig.switchControllers({ "a" }, {}));
    // The switch that started "a" left its own events, which would otherwise come before those of
    // the case.
    rig.robot_.events.events.clear();
    EXPECT_EQ(rig.switchControllers(c.start, c.stop, c.strictness), c.ok) << c.what;
    EXPECT_EQ(rig.states({ "a", "b" }), c.states) << c.what;
    EXPECT_EQ(rig.robot_.events.events, c.events) << c.what;
  }
}

// A refusal by the robot comes before anything has changed, so the old controllers must keep
// running and the new ones must stay untouched, also in the cycles that follow.
TEST(ControllerManagerTest, RefusedPrepareSwitchLeavesEveryControllerAsItWas)
{
  Rig rig;
  rig.load({ "a", "b" });
  ASSERT_TRUE(rig.switchControllers({ "a" }, {}));
  rig.robot_.events.events.clear();
  rig.robot_.accept_switch = false;

  EXPECT_FALSE(rig.switchControllers({ "b" }, { "a" }));
  EXPECT_NE(rig.errors_.text().find("the robot hardware refused to prepare the switch"), std::string::npos);
  // Read only now, because "a" was also updated during the unknown number of cycles that the
  // refused request took.
  const int a_updates = rig.robot_.events.updates["a"];
  for (int i = 0; i < 5; ++i)
  {
    rig.cycle();
  }
  EXPECT_EQ(rig.states({ "a", "b" }), (std::vector<int>{ RUNNING, INITIALIZED }));
  EXPECT_TRUE(rig.robot_.events.events.empty()) << "no doSwitch, no start, no stop";
  EXPECT_EQ(rig.robot_.events.updates["a"], a_updates + 5) << "a is still updated";
  // A controller that was never updated has no entry, and operator[] then yields 0.
  EXPECT_EQ(rig.robot_.events.updates["b"], 0);
}

// The robot is consulted for every accepted switch. The conflict check gets the set that would run
// afterwards, while the two lists hold only what changes, first the starts and then the stops.
TEST(ControllerManagerTest, EverySwitchGoesToTheRobotOnceAlsoWithNothingToDo)
{
  // "a" runs and "b" is loaded before each case.
  struct Case
  {
    const char* what;
    int strictness;
    Names start, stop;
    Names would_run;
    std::vector<Names> lists;
    Names events;
  };
  // In the restart case "a" is in both start and stop, so for the robot it cancels out: { "b" } to
  // start and nothing to stop. The controller itself is still stopped and started again, as the
  // events show.
  const Case cases[] = {
    { "nothing", STRICT, {}, {}, { "a" }, { {}, {} }, { "doSwitch" } },
    { "nothing left", BEST_EFFORT, { "a", "nobody" }, { "b" }, { "a" }, { {}, {} }, { "doSwitch" } },
    { "start", STRICT, { "b" }, {}, { "a", "b" }, { { "b" }, {} }, { "doSwitch", "b starting" } },
    { "stop", STRICT, {}, { "a" }, {}, { {}, { "a" } }, { "doSwitch", "a stopping" } },
    { "a restart is in neither list", STRICT, { "a", "b" }, { "a" }, { "a", "b" }, { { "b" }, {} },
      { "doSwitch", "a stopping", "a starting", "b starting" } },
  };
  for (const Case& c : cases)
  {
    Rig rig;
    rig.load({ "a", "b" });
    ASSERT_TRUE(rig.switchControllers({ "a" }, {}));
    rig.robot_.events.events.clear();
    // These two gather over switches and need a reset. The lists in prepared and switched are
    // compared without one, so they must describe the latest switch alone.
    rig.robot_.conflict_checks.clear();
    rig.robot_.switch_results = 0;
    EXPECT_TRUE(rig.switchControllers(c.start, c.stop, c.strictness)) << c.what;
    EXPECT_EQ(rig.robot_.conflict_checks, std::vector<Names>{ c.would_run }) << c.what;
    EXPECT_EQ(rig.robot_.prepared, c.lists) << c.what;
    EXPECT_EQ(rig.robot_.switched, c.lists) << c.what;
    // One question is enough when the robot reports DONE at once. It is asked even if no
    // controller starts, since the switch as a whole must still be finished.
    EXPECT_EQ(rig.robot_.switch_results, 1) << c.what;
    EXPECT_EQ(rig.robot_.events.events, c.events) << c.what;
  }
}

// Checks which thread makes each call and that prepareSwitch and doSwitch get the same lists. Both
// the lists and the start events have "b" before "c", although the request names "c" first.
TEST(ControllerManagerTest, DoSwitchRunsInTheUpdateWithTheListsOfThatSwitch)
{
  Rig rig;
  rig.load({ "a", "b", "c" });
  ASSERT_TRUE(rig.switchControllers({ "a" }, {}));
  rig.robot_.events.events.clear();

  ASSERT_TRUE(rig.switchControllers({ "c", "b" }, { "a" }));
  EXPECT_EQ(rig.robot_.do_switch_thread, std::this_thread::get_id()) << "doSwitch belongs to the control loop";
  EXPECT_NE(rig.robot_.prepare_thread, std::this_thread::get_id()) << "prepareSwitch belongs to the request";
  const std::vector<Names> lists = { { "b", "c" }, { "a" } };
  EXPECT_EQ(rig.robot_.prepared, lists);
  EXPECT_EQ(rig.robot_.switched, lists);
  EXPECT_EQ(rig.robot_.events.events, (Names{ "doSwitch", "a stopping", "b starting", "c starting" }));

  // Each started controller comes with one entry per interface, also "c", which claims nothing.
  std::map<std::string, std::set<std::string>> claims;
  for (const hardware_interface::ControllerInfo& info : rig.robot_.switched_start)
  {
    // An ASSERT, because the next lines read element 0, which must exist.
    ASSERT_EQ(info.claimed_resources.size(), 1u) << info.name;
    EXPECT_EQ(info.claimed_resources[0].hardware_interface, "controller_manager_test::EventLog");
    EXPECT_EQ(info.type, "controller_manager_test/RecordingController");
    claims[info.name] = info.claimed_resources[0].resources;
  }
  // "c" has to appear with an empty set: leaving out its interface entry because it claims nothing
  // would fail the check above.
  EXPECT_EQ(claims, (std::map<std::string, std::set<std::string>>{ { "b", { "j2" } }, { "c", {} } }));
}

// A reset stops and starts one controller before it turns to the next, and does so only in the
// cycle that asks for it. "c" is not running and must not be started by it.
TEST(ControllerManagerTest, ResetRestartsEachRunningControllerOnce)
{
  Rig rig;
  rig.load({ "a", "b", "c" });
  ASSERT_TRUE(rig.switchControllers({ "a", "b" }, {}));
  rig.robot_.events.events.clear();
  const int a_updates = rig.robot_.events.updates["a"];

  rig.cycle(true);
  rig.cycle();
  rig.cycle();
  EXPECT_EQ(rig.robot_.events.events, (Names{ "a stopping", "a starting", "b stopping", "b starting" }));
  EXPECT_EQ(rig.states({ "a", "b", "c" }), (std::vector<int>{ RUNNING, RUNNING, INITIALIZED }));
  // The three cycles are the one with the reset and the two after it; a restart must not cost "a"
  // its update.
  EXPECT_EQ(rig.robot_.events.updates["a"], a_updates + 3) << "the reset cycle updates too";
}

// A control loop in steady state must not wait for the allocator, so 100 cycles are run with the
// counter on.
TEST(ControllerManagerTest, SteadyUpdatesRunOnlyRunningControllersAndAllocateNothing)
{
  Rig rig;
  rig.load({ "a", "b" });
  ASSERT_TRUE(rig.switchControllers({ "a" }, {}));
  const int a_updates = rig.robot_.events.updates["a"];

  allocations = 0;
  // Counting covers only the cycles. The baseline is read before it and the checks come after it,
  // because map lookups and gtest's own work may allocate.
  count_allocations = true;
  for (int i = 0; i < 100; ++i)
  {
    rig.cycle();
  }
  count_allocations = false;
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(rig.robot_.events.updates["a"], a_updates + 100);
  EXPECT_EQ(rig.robot_.events.updates["b"], 0);
}

// Conflicts are judged on the controllers that would run after the switch. So "rival" is refused
// beside "a", but accepted when the same request stops "a" and frees j1.
TEST(ControllerManagerTest, RefusesControllersThatWouldClaimAResourceTogether)
{
  // "a" and "rival" claim j1; "b" claims j2.
  struct Case
  {
    const char* what;
    Names running, start, stop;
    bool ok;
  };
  const Case cases[] = {
    { "both at once", {}, { "a", "rival" }, {}, false },
    { "beside the running one", { "a" }, { "rival" }, {}, false },
    { "in place of the running one", { "a" }, { "rival" }, { "a" }, true },
    { "other resources", { "a" }, { "b" }, {}, true },
  };
  for (const Case& c : cases)
  {
    Rig rig;
    rig.load({ "a", "rival", "b" });
    if (!c.running.empty())
    {
      ASSERT_TRUE(rig.switchControllers(c.running, {}));
    }
    // Drops the lists of the switch that set up the case, so that any content found later comes
    // from the switch under test.
    rig.robot_.prepared.clear();
    // The expected states differ by case, as "a" may or may not be running, so they are recorded
    // and not written out.
    const std::vector<int> before = rig.states({ "a", "rival", "b" });
    EXPECT_EQ(rig.switchControllers(c.start, c.stop), c.ok) << c.what;
    if (!c.ok)
    {
      EXPECT_EQ(rig.states({ "a", "rival", "b" }), before) << c.what;
      EXPECT_TRUE(rig.robot_.prepared.empty()) << c.what << ": the robot must not prepare a refused switch";
      EXPECT_NE(rig.errors_.text().find("claim a resource together"), std::string::npos) << c.what;
    }
  }
}

// Loading and unloading are called directly on this thread: unlike a switch, they return here
// without a control cycle.
TEST(ControllerManagerTest, UnloadsOnlyLoadedControllersThatDoNotRun)
{
  Rig rig;
  rig.load({ "a" });
  ASSERT_TRUE(rig.switchControllers({ "a" }, {}));
  EXPECT_FALSE(rig.cm_.unloadController("a"));
  EXPECT_NE(rig.errors_.text().find("Could not unload controller 'a': it is running. Stop it first."),
            std::string::npos);
  EXPECT_FALSE(rig.cm_.unloadController("nobody"));
  EXPECT_NE(rig.errors_.text().find("Could not unload controller 'nobody': no controller of that name is loaded."),
            std::string::npos);

  ASSERT_TRUE(rig.switchControllers({}, { "a" }));
  rig.load({ "b" });
  // The stale entry shows that getControllerNames() replaces the content of the vector and does
  // not append to it.
  Names loaded{ "stale" };
  rig.cm_.getControllerNames(loaded);
  EXPECT_EQ(loaded, (Names{ "a", "b" }));
  EXPECT_TRUE(rig.cm_.unloadController("a"));
  EXPECT_EQ(rig.states({ "a" }), std::vector<int>{ -1 });
  rig.cm_.getControllerNames(loaded);
  EXPECT_EQ(loaded, Names{ "b" });
  // Runs the update once over the shortened list before the name is used again.
  rig.cycle();
  EXPECT_TRUE(rig.cm_.loadController("a")) << "the name is free again";
}

// The request is made on the thread that plays the control loop, so no cycle can run while it
// waits and it has to give up by itself.
TEST(ControllerManagerTest, SwitchThatTheLoopDoesNotTakeInTimeIsWithdrawn)
{
  Rig rig;
  rig.load({ "a" });
  const auto before = std::chrono::steady_clock::now();
  // The last two arguments are start_asap and the timeout in seconds. This wait is on the real
  // clock, which is why steady_clock measures it.
  EXPECT_FALSE(rig.cm_.switchController({ "a" }, {}, STRICT, false, 0.2));
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(200));
  EXPECT_NE(rig.errors_.text().find("the control loop did not take the switch in time; nothing was switched"),
            std::string::npos);

  // Had the request left its switch behind, this cycle would take it and start "a" after the
  // caller was told that it failed.
  rig.cycle();
  EXPECT_EQ(rig.states({ "a" }), std::vector<int>{ INITIALIZED }) << "a withdrawn switch stays withdrawn";
  EXPECT_TRUE(rig.robot_.events.events.empty());
  EXPECT_TRUE(rig.switchControllers({ "a" }, {})) << "the next switch goes through";
  EXPECT_EQ(rig.states({ "a" }), std::vector<int>{ RUNNING });
}

using SwitchState = hardware_interface::RobotHW::SwitchState;
const int WAITING = ControllerBase::WAITING;
const int ABORTED = ControllerBase::ABORTED;

TEST(ControllerManagerTest, ControllersStartAsTheRobotsSwitchResultAllows)
{
  // "a" runs; each case switches to "b" and "c" in place of it while the robot reports `during`, checks the
  // states then, and lets the robot report `after` (per controller: with start_asap). A switch that ends in
  // aborted controllers still reports success, as ros_control's does, after an error naming them.
  struct Case
  {
    const char* what;
    bool start_asap;
    double timeout;
    std::map<std::string, SwitchState> during, after;
    std::vector<int> waiting_states, final_states;
    bool aborts;
  };
  const SwitchState ONGOING = SwitchState::ONGOING, DONE = SwitchState::DONE, ERROR = SwitchState::ERROR;
  // The timeout case keeps reporting ONGOING, so only time can end it. The count begins in the
  // cycle that calls doSwitch and must exceed 0.1 s: at 2 ms a cycle, 50 cycles give 0.1 and the
  // 51st, at 0.102, aborts "b" and "c".
  const Case cases[] = {
    { "the whole switch finishes", false, 0.0, { { "", ONGOING } }, { { "", DONE } },
      { STOPPED, WAITING, WAITING }, { STOPPED, RUNNING, RUNNING }, false },
    { "the whole switch fails", false, 0.0, { { "", ONGOING } }, { { "", ERROR } },
      { STOPPED, WAITING, WAITING }, { STOPPED, ABORTED, ABORTED }, true },
    { "the whole switch takes too long", false, 0.1, { { "", ONGOING } }, { { "", ONGOING } },
      { STOPPED, WAITING, WAITING }, { STOPPED, ABORTED, ABORTED }, true },
    { "as soon as possible, each when its joints are ready", true, 0.0,
      { { "", ONGOING }, { "b", DONE }, { "c", ONGOING } }, { { "", ONGOING }, { "b", DONE }, { "c", DONE } },
      { STOPPED, RUNNING, WAITING }, { STOPPED, RUNNING, RUNNING }, false },
    { "as soon as possible, one fails", true, 0.0, { { "", ONGOING }, { "b", DONE }, { "c", ONGOING } },
      { { "", ONGOING }, { "b", DONE }, { "c", ERROR } }, { STOPPED, RUNNING, WAITING },
      { STOPPED, RUNNING, ABORTED }, true },
  };
  const Names names = { "a", "b", "c" };
  for (const Case& c : cases)
  {
    Rig rig;
    rig.load(names);
    ASSERT_TRUE(rig.switchControllers({ "a" }, {}));
    // Called between cycles on the thread that also runs them, so the robot's answers do not
    // change in the middle of an update. One entry answers for the whole switch, and the map is
    // looked up per controller with start_asap.
    const auto report = [&](const std::map<std::string, SwitchState>& results) {
      rig.robot_.switch_result = results.at("");
      rig.robot_.controller_results = results;
    };
    // The manager is busy with the request meanwhile: the states are read from the controllers themselves.
    std::vector<const ControllerBase*> controllers;
    for (const std::string& name : names)
    {
      controllers.push_back(rig.cm_.getControllerByName(name));
    }
    const auto states = [&] {
      std::vector<int> result;
      for (const ControllerBase* controller : controllers)
      {
        result.push_back(controller->getState());
      }
      return result;
    };
    report(c.during);
    // The destructor of this future waits for the thread. Leaving the test early would stop the
    // cycles that the request needs and could hang there, so the checks below use EXPECT and not
    // ASSERT.
    auto request = std::async(std::launch::async, [&] {
      return rig.cm_.switchController({ "b", "c" }, { "a" }, STRICT, c.start_asap, c.timeout);
    });
    // The limit ends the test if the states are never reached. The sleep gives the request thread
    // time to hand over its switch, as the number of cycles before that is not known.
    for (int i = 0; i < 2000 && states() != c.waiting_states; ++i)
    {
      rig.cycle();
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    EXPECT_EQ(states(), c.waiting_states) << c.what;
    // A wait of zero only polls; the status timeout means that the request is still blocked.
    EXPECT_EQ(request.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << c.what << ": not done yet";

    // A waiting controller is not updated but told once per cycle that it waits, also through a reset.
    std::map<std::string, int> updates = rig.robot_.events.updates, waits = rig.robot_.events.waits;
    // Skipped when a timeout runs, since these extra cycles would count towards it.
    if (c.timeout == 0.0)
    {
      rig.cycle(true);
      for (int i = 0; i < 4; ++i)
      {
        rig.cycle();
      }
      // Starts at 1 because "a" is stopped. The reset cycle and the four plain ones make 5: a
      // waiting controller gets 5 waits and no update, a running one such as "b" with start_asap
      // gets 5 updates and no wait.
      for (std::size_t i = 1; i < names.size(); ++i)
      {
        const bool waiting = c.waiting_states[i] == WAITING;
        EXPECT_EQ(rig.robot_.events.waits[names[i]] - waits[names[i]], waiting ? 5 : 0) << c.what << names[i];
        EXPECT_EQ(rig.robot_.events.updates[names[i]] - updates[names[i]], waiting ? 0 : 5) << c.what << names[i];
      }
      EXPECT_EQ(states(), c.waiting_states) << c.what << ": still waiting";
    }

    report(c.after);
    // Cycles must go on until the request returns, because the new result is only seen when an
    // update asks the robot for it.
    while (request.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
    {
      rig.cycle();
    }
    EXPECT_TRUE(request.get()) << c.what;
    EXPECT_EQ(rig.states(names), c.final_states) << c.what;
    // The error has to be logged exactly when controllers were aborted, so both its absence and
    // its presence are checked.
    EXPECT_EQ(rig.errors_.text().find("The robot hardware did not finish switching for") != std::string::npos,
              c.aborts)
        << c.what;
  }
}

// ERROR settles the switch in its first cycle, so the controller goes straight to ABORTED with no
// "a starting" event. The second request is STRICT, which would be refused if "a" still counted as
// running.
TEST(ControllerManagerTest, AnAbortedControllerCanBeStartedAgain)
{
  Rig rig;
  rig.load({ "a" });
  rig.robot_.switch_result = SwitchState::ERROR;
  EXPECT_TRUE(rig.switchControllers({ "a" }, {}));
  EXPECT_EQ(rig.states({ "a" }), std::vector<int>{ ABORTED });
  EXPECT_EQ(rig.robot_.events.events, (Names{ "doSwitch", "a aborting" })) << "aborted without a start";
  EXPECT_EQ(rig.robot_.events.updates["a"], 0);
  rig.robot_.switch_result = SwitchState::DONE;
  EXPECT_TRUE(rig.switchControllers({ "a" }, {})) << "an aborted controller does not count as running";
  EXPECT_EQ(rig.states({ "a" }), std::vector<int>{ RUNNING });
}

/// A controller that the test loader makes; it claims nothing.
class LoaderController : public controller_interface::Controller<EventLog>
{
public:
  void update(const ros::Time& /*time*/, const ros::Duration& /*period*/) override
  {
  }
};

/// Declares a type of its own and one that the plug-ins declare too; notes what it is asked to do.
class TestLoader : public controller_manager::ControllerLoaderInterface
{
public:
  // The name given here is what the type list reports as the base class of this loader's types.
  TestLoader() : ControllerLoaderInterface("test_base")
  {
  }

  // Makes the same controller for whatever name it is given; the recorded names tell which types
  // really came to this loader.
  controller_interface::ControllerBaseSharedPtr createInstance(const std::string& lookup_name) override
  {
    created.push_back(lookup_name);
    return std::make_shared<LoaderController>();
  }

  std::vector<std::string> getDeclaredClasses() override
  {
    // The second type is also offered by a plug-in, so loading it shows which source is preferred.
    return { "controller_manager_test/FromLoader", "controller_manager_test/RecordingController" };
  }

  void reload() override
  {
    ++reloads;
  }

  /// The types it was asked to create, in order.
  Names created;
  /// How often it was reloaded.
  int reloads = 0;
};

// A plug-in wins over a loader that declares the same type, yet the type list names both sources.
// Reloading the libraries also reaches registered loaders.
TEST(ControllerManagerTest, RegisteredLoadersAddTypesAfterThePlugins)
{
  // ros::service::call() blocks its caller, so another thread has to serve the manager's
  // callbacks. Declared before the rig, the spinner is still there while the rig is destroyed.
  ros::AsyncSpinner spinner(1);
  spinner.start();
  Rig rig;
  const auto loader = std::make_shared<TestLoader>();
  rig.cm_.registerControllerLoader(loader);
  // A null loader must be logged and dropped; the loads and the type listing below would otherwise
  // come across it.
  rig.cm_.registerControllerLoader(nullptr);
  EXPECT_NE(rig.errors_.text().find("Ignoring a controller loader that is null."), std::string::npos);

  rig.load({ "from_loader", "a" });
  EXPECT_EQ(loader->created, Names{ "controller_manager_test/FromLoader" }) << "a plug-in type stays a plug-in";
  EXPECT_EQ(rig.states({ "from_loader" }), std::vector<int>{ INITIALIZED });

  controller_manager_msgs::ListControllerTypes types;
  ASSERT_TRUE(ros::service::call("/cm_test/controller_manager/list_controller_types", types));
  std::map<std::string, Names> bases;
  // The two arrays run in parallel, and at() throws if base_classes is the shorter one. Appending
  // keeps their order, so a type with two sources lists the plug-in's base first.
  for (std::size_t i = 0; i < types.response.types.size(); ++i)
  {
    bases[types.response.types[i]].push_back(types.response.base_classes.at(i));
  }
  EXPECT_EQ(bases["controller_manager_test/FromLoader"], Names{ "test_base" });
  EXPECT_EQ(bases["controller_manager_test/RecordingController"],
            (Names{ "controller_interface::ControllerBase", "test_base" }));

  controller_manager_msgs::ReloadControllerLibraries reload;
  reload.request.force_kill = true;
  // Goes through asService() so that control cycles continue while the service works.
  ASSERT_TRUE(rig.asService(
      [&] { return ros::service::call("/cm_test/controller_manager/reload_controller_libraries", reload); }));
  EXPECT_TRUE(reload.response.ok);
  EXPECT_EQ(loader->reloads, 1);
  // Reloading with force_kill unloads every controller, whether it came from a plug-in or from the
  // loader, so both names report -1.
  EXPECT_EQ(rig.states({ "from_loader", "a" }), (std::vector<int>{ -1, -1 }));
}

}  // namespace
}  // namespace controller_manager_test

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  ros::init(argc, argv, "controller_manager_test");
  // Held until main() ends: roscpp shuts the node down when its last NodeHandle goes, which would
  // otherwise happen between tests as each rig is destroyed.
  ros::NodeHandle nh;
  return RUN_ALL_TESTS();
}
