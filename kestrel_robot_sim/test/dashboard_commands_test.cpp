// Every dashboard command of the simulator is described where users and the fuzzer look for it: the protocol's
// description, this package's README and the dashboard fuzz target's dictionary.
#include <kestrel_robot_sim/dashboard.h>
#include <kestrel_robot_sim/launcher/protocol_document.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

using kestrel_robot_sim::Dashboard;
using kestrel_robot_sim::launcher::ProtocolDocument;

namespace
{
/// True when one of cells holds name as a word of its own.
bool namedIn(const std::vector<std::string>& cells, const std::string& name)
{
  // The name goes into the pattern unescaped, so it must stay free of regex characters. A letter
  // or underscore on either side rules a match out: "play" is found in "play now" but not in
  // "playing".
  const std::regex word("(^|[^A-Za-z_])" + name + "([^A-Za-z_]|$)");
  for (const std::string& cell : cells)
  {
    if (std::regex_search(cell, word))
    {
      return true;
    }
  }
  return false;
}

std::vector<std::string> lines(const std::string& path)
{
  std::ifstream in(path);
  // A failed open is reported without ending the test, because gtest's ASSERT macros cannot be
  // used in a function that returns a value. The caller then gets an empty list and reports each
  // command as lacking too.
  EXPECT_TRUE(in) << path;
  std::vector<std::string> result;
  for (std::string line; std::getline(in, line);)
  {
    result.push_back(line);
  }
  return result;
}
}  // namespace

TEST(DashboardCommands, AreEachInTheTablesOfTheProtocolAndTheReadme)
{
  const std::string readme = std::string(KESTREL_ROBOT_SIM_SOURCE) + "/README.md";
  const struct
  {
    std::string path;
    std::string section;
  } documents[] = { { ProtocolDocument::protocolPath(), "Dashboard (simulator)" }, { readme, "Dashboard" } };
  for (const auto& document : documents)
  {
    const std::vector<std::string> commands =
        ProtocolDocument::firstCells(ProtocolDocument(document.path).section(document.section));
    // Without this check, a renamed section heading would show up as one failure per command
    // instead of as its real cause.
    ASSERT_FALSE(commands.empty()) << document.path << ": no table under " << document.section;
    for (const std::string& name : Dashboard::commandNames())
    {
      EXPECT_TRUE(namedIn(commands, name)) << document.path << " lacks the dashboard command " << name;
    }
  }
}

TEST(DashboardCommands, AreEachInTheFuzzDictionary)
{
  const std::vector<std::string> entries =
      lines(std::string(KESTREL_ROBOT_SIM_SOURCE) + "/fuzz/dashboard_lines.dict");
  for (const std::string& name : Dashboard::commandNames())
  {
    // A whole line has to match, quotes included. The second form has a blank before the closing
    // quote, which lets the dictionary list a command together with the separator before its
    // argument.
    const bool found = std::find(entries.begin(), entries.end(), '"' + name + '"') != entries.end() ||
                       std::find(entries.begin(), entries.end(), '"' + name + " \"") != entries.end();
    EXPECT_TRUE(found) << "dashboard_lines.dict lacks the dashboard command " << name;
  }
}
