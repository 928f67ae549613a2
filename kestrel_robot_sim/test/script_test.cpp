/*
 * Checks parseScript on short script texts, looking at the three parts of its result: the optional
 * command channel, the list of effects and the list of problems. The tests cover a channel call
 * with and without its last argument, effects of several kinds in one text, and lines that must
 * yield a problem and nothing else. They share no state, since each parses its own text.
 */
#include <kestrel_robot_sim/script.h>

#include <gtest/gtest.h>

using namespace kestrel_robot_sim;

TEST(Script, ControlProgramWithItsChannel)
{
  const Script s = parseScript("# control program\n"
                               "  follow_command_channel(\"127.0.0.1\", 50001, 250)  # the driver\n");
  ASSERT_TRUE(s.channel.has_value());
  EXPECT_EQ("127.0.0.1", s.channel->host);
  EXPECT_EQ(50001, s.channel->port);
  EXPECT_EQ(250u, s.channel->first_watchdog_ms);
  EXPECT_TRUE(s.problems.empty());

  const Script without_watchdog = parseScript("follow_command_channel( \"10.1.2.3\" , 7 )");
  ASSERT_TRUE(without_watchdog.channel.has_value());
  EXPECT_EQ(kDefaultFirstWatchdogMs, without_watchdog.channel->first_watchdog_ms);

  const Script twice = parseScript("follow_command_channel(\"10.0.0.1\", 1)\nfollow_command_channel(\"10.0.0.2\", 2)");
  EXPECT_EQ("10.0.0.1", twice.channel->host);
  ASSERT_EQ(1u, twice.problems.size());
  EXPECT_NE(std::string::npos, twice.problems[0].find("line 2: a second follow_command_channel"));
}

TEST(Script, EffectsInTextOrder)
{
  const Script s = parseScript("set_standard_digital_out(7, True)\n"
                               "set_tool_digital_out(1, False)\n"
                               "set_tool_voltage(24)\n"
                               "set_tool_communication(True, 115200, 0, 1, 1.5, 3.5)\n"
                               "textmsg(\"a, b # not a comment\")\n");
  EXPECT_FALSE(s.channel.has_value());
  ASSERT_EQ(5u, s.effects.size());
  EXPECT_EQ(7u, std::get<SetOutputBit>(s.effects[0]).bit);
  EXPECT_TRUE(std::get<SetOutputBit>(s.effects[0]).value);
  // Standard output 7 keeps bit 7 while tool output 1 becomes bit 17, so one bit number tells both
  // kinds apart.
  EXPECT_EQ(17u, std::get<SetOutputBit>(s.effects[1]).bit);
  EXPECT_FALSE(std::get<SetOutputBit>(s.effects[1]).value);
  EXPECT_EQ(24, std::get<SetToolVoltage>(s.effects[2]).volts);
  EXPECT_TRUE(std::get<SetToolCommunication>(s.effects[3]).enabled);
  EXPECT_NE(std::string::npos, std::get<SetToolCommunication>(s.effects[3]).settings.find("baud 115200"));
  // Inside quotes, neither the comma may split the argument nor the # start a comment.
  EXPECT_EQ("a, b # not a comment", std::get<TextMessage>(s.effects[4]).text);
  EXPECT_TRUE(s.problems.empty());
}

TEST(Script, LinesWithoutEffectAreReportedWithTheirNumber)
{
  // Several entries differ from an accepted call in one detail: output 8 instead of 7, 1 instead
  // of True, 5 volts instead of 24, port 0, or a watchdog of 0.
  const char* lines[] = {
    "def program():",
    "movej([0,0,0,0,0,0])",
    "set_standard_digital_out(8, True)",
    "set_standard_digital_out(1, 1)",
    "set_tool_digital_out(2, True)",
    "set_tool_voltage(5)",
    "set_tool_communication(True, 115200)",
    "textmsg(hello)",
    "textmsg(\"unterminated)",
    "follow_command_channel(\"host.example\", 50001)",
    "follow_command_channel(\"127.0.0.1\", 0)",
    "follow_command_channel(\"127.0.0.1\", 50001, 0)",
    "set_tool_voltage(24) trailing",
    "\x01\xff\"(",
  };
  for (const char* line : lines)
  {
    const Script s = parseScript(std::string("\n# first line is blank\n") + line);
    EXPECT_TRUE(s.effects.empty()) << line;
    EXPECT_FALSE(s.channel.has_value()) << line;
    ASSERT_EQ(1u, s.problems.size()) << line;
    EXPECT_EQ(0u, s.problems[0].rfind("line 3: ", 0)) << s.problems[0];
  }
}
