/*
 * Checks how fillControlProgram replaces the markers of a script template, comparing whole
 * programs and whole refusal texts. The shipped template is read from disk, the other templates
 * are short strings written for one rule each.
 */
#include "robot_peer.h"

#include <kestrel_rtde_driver/exceptions.h>
#include <kestrel_rtde_driver/kestrel/control_program.h>
#include <kestrel_rtde_driver/text_file.h>

#include <gtest/gtest.h>

using namespace kestrel_driver;

namespace
{
// A null tool means no tool communication. The raw pointer is handed on, so the tool has to live
// until the template is filled.
ControlProgramSettings settings(const ToolCommSetup* tool)
{
  return { "10.0.0.7", 50123, 10000, tool };
}
}  // namespace

TEST(ControlProgram, theShippedTemplateBecomesTheProgramThatConnectsBack)
{
  const std::string path = test_peer::resource("ros_control.script");
  const std::string program = fillControlProgram(readTextFile(path, "Script file"), path, settings(nullptr));
  EXPECT_EQ(program, "# Control program of the Kestrel ROS driver: follows the joint targets that the driver streams.\n"
                     "\n"
                     "textmsg(\"ROS control program started\")\n"
                     "follow_command_channel(\"10.0.0.7\", 50123, 10000)\n");
}

TEST(ControlProgram, toolSettingsBecomeTwoStatements)
{
  ToolCommSetup tool;
  tool.setToolVoltage(ToolVoltage::_24V);
  tool.setParity(Parity::EVEN);
  tool.setBaudRate(1000000);
  tool.setStopBits(2);
  tool.setRxIdleChars(40.0f);
  tool.setTxIdleChars(0.25f);
  // Whole floats lose their decimals: 40.0f becomes 40, while 0.25f stays 0.25.
  EXPECT_EQ(fillControlProgram("{{TOOL_COMMUNICATION}}\nfollow({{COMMAND_HOST}}:{{COMMAND_PORT}})", "t", settings(&tool)),
            "set_tool_communication(True, 1000000, 2, 2, 40, 0.25)\nset_tool_voltage(24)\nfollow(10.0.0.7:50123)");
  EXPECT_EQ(fillControlProgram("{{TOOL_COMMUNICATION}}{{COMMAND_HOST}}{{COMMAND_PORT}}", "t", settings(nullptr)),
            "10.0.0.750123");
}

TEST(ControlProgram, refusesTemplatesWithoutARequiredMarkerOrWithAnUnknownOne)
{
  ToolCommSetup tool;
  struct Case
  {
    std::string text;
    const ToolCommSetup* tool;
    std::string reason;
  };
  // The tool marker is required only when a tool is given. A misspelt marker is reported as
  // unknown, not as the missing one, and blanks inside the braces count as part of the name.
  const std::vector<Case> cases{
    { "follow({{COMMAND_HOST}})", nullptr, "lacks the marker {{COMMAND_PORT}}" },
    { "follow({{COMMAND_PORT}})", nullptr, "lacks the marker {{COMMAND_HOST}}" },
    { "follow({{COMMAND_HOST}}, {{COMMAND_PORT}})", &tool, "lacks the marker {{TOOL_COMMUNICATION}}" },
    { "follow({{COMMAND_HOST}}, {{COMMAND_PROT}})", nullptr, "holds the unknown marker {{COMMAND_PROT}}" },
    { "{{ COMMAND_HOST }}{{COMMAND_PORT}}", nullptr, "holds the unknown marker {{ COMMAND_HOST }}" },
  };
  for (const Case& c : cases)
  {
    try
    {
      fillControlProgram(c.text, "/robot/program.script", settings(c.tool));
      // Reached only when nothing was thrown; it records the failure and lets the remaining cases
      // run.
      ADD_FAILURE() << "accepted " << c.text;
    }
    catch (const KestrelException& e)
    {
      EXPECT_EQ(std::string(e.what()), "Script file '/robot/program.script' " + c.reason);
    }
  }
}

TEST(ControlProgram, leavesAnUnclosedBraceAsText)
{
  EXPECT_EQ(fillControlProgram("{{COMMAND_HOST}}:{{COMMAND_PORT}} {{ rest", "t", settings(nullptr)),
            "10.0.0.7:50123 {{ rest");
}
