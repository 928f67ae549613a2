/*
 * Tests the default behaviour of RobotHW: finding resources claimed more than once, and accepting
 * controller switches. The controller helper builds the descriptions that a controller manager
 * would pass in. Each conflict case gives a list of controllers and the exact warnings expected,
 * and the return value has to agree with whether there are any.
 */
#include <list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <hardware_interface/controller_info.h>
#include <hardware_interface/robot_hw.h>

#include "warning_log.h"

using hardware_interface::ControllerInfo;
using hardware_interface::InterfaceResources;

namespace
{
const char* const kPosition = "hardware_interface::PositionJointInterface";
const char* const kVelocity = "hardware_interface::VelocityJointInterface";
const char* const kState = "hardware_interface::JointStateInterface";

// Each entry of claimed pairs an interface's type name with the joints claimed through it; an
// empty joint set describes a reader.
ControllerInfo controller(const std::string& name, const std::vector<InterfaceResources>& claimed)
{
  ControllerInfo info;
  info.name = name;
  info.type = "test_controllers/Dummy";
  info.claimed_resources = claimed;
  return info;
}

TEST(RobotHW, ConflictsAreResourcesClaimedByMoreThanOneController)
{
  struct Case
  {
    std::string what;
    std::list<ControllerInfo> controllers;
    std::vector<std::string> warnings;
  };
  // Claims are counted per joint, whatever the interface: 'a' on position and 'b' on velocity
  // still collide on "elbow". They are also counted per claim rather than per controller, so one
  // controller that takes "elbow" through two interfaces is listed as 'a', 'a'.
  const Case cases[] = {
    { "no controllers", {}, {} },
    { "readers claim nothing",
      { controller("a", { { kState, {} } }), controller("b", { { kState, {} } }) },
      {} },
    { "different joints",
      { controller("a", { { kPosition, { "shoulder" } } }), controller("b", { { kPosition, { "elbow" } } }) },
      {} },
    { "one joint, one interface",
      { controller("a", { { kPosition, { "elbow" } } }), controller("b", { { kPosition, { "elbow" } } }) },
      { "Resource conflict on 'elbow': claimed by controllers 'a', 'b'." } },
    { "one joint through two interfaces",
      { controller("a", { { kPosition, { "elbow" } } }), controller("b", { { kVelocity, { "elbow" } } }) },
      { "Resource conflict on 'elbow': claimed by controllers 'a', 'b'." } },
    { "one controller claiming a joint through two interfaces",
      { controller("a", { { kPosition, { "elbow" } }, { kVelocity, { "elbow" } } }) },
      { "Resource conflict on 'elbow': claimed by controllers 'a', 'a'." } },
    { "one controller claiming different joints through two interfaces",
      { controller("a", { { kPosition, { "elbow" } }, { kVelocity, { "wrist" } }, { kState, {} } }) },
      {} },
    { "every conflicting resource is reported",
      { controller("a", { { kPosition, { "elbow", "wrist" } } }), controller("b", { { kVelocity, { "elbow" } } }),
        controller("c", { { kPosition, { "shoulder" } }, { kVelocity, { "wrist" } } }),
        controller("d", { { kPosition, { "wrist" } } }) },
      { "Resource conflict on 'elbow': claimed by controllers 'a', 'b'.",
        "Resource conflict on 'wrist': claimed by controllers 'a', 'c', 'd'." } },
  };
  const hardware_interface::RobotHW robot;
  for (const Case& c : cases)
  {
    // A new log for each case keeps out earlier warnings, and the previous one is gone before this
    // one registers.
    WarningLog log;
    EXPECT_EQ(!c.warnings.empty(), robot.checkForConflict(c.controllers)) << c.what;
    // Comparing whole vectors also fixes the order: "elbow" is reported before "wrist".
    EXPECT_EQ(c.warnings, log.messages) << c.what;
  }
}

TEST(RobotHW, TheDefaultsAcceptEverySwitchAndReportItDone)
{
  hardware_interface::RobotHW robot;
  // Kept in a named list because start.front() is passed on its own below.
  const std::list<ControllerInfo> start = { controller("a", { { kPosition, { "elbow" } } }) };
  EXPECT_TRUE(robot.prepareSwitch(start, {}));
  robot.doSwitch(start, {});
  EXPECT_EQ(hardware_interface::RobotHW::SwitchState::DONE, robot.switchResult());
  EXPECT_EQ(hardware_interface::RobotHW::SwitchState::DONE, robot.switchResult(start.front()));
}

}  // namespace
