/*
 * Runs the recipe reader on small temporary files and on the two shipped recipes. Accepted files
 * are compared by the names they yield. Refused ones are judged by the exception's text, which
 * must name the path and the reason.
 */
#include "robot_peer.h"

#include <kestrel_rtde_driver/exceptions.h>
#include <kestrel_rtde_driver/rtde/recipe.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

using kestrel_driver::KestrelException;
using kestrel_driver::rtde_interface::readRecipe;

namespace
{
/// A recipe file in the temporary folder, removed with the object.
class RecipeFile
{
public:
  // The process id keeps test programs running side by side apart, and the counter does so for
  // objects within one process, so no file overwrites another.
  explicit RecipeFile(const std::string& text)
    : path_("/tmp/kestrel_recipe_test_" + std::to_string(getpid()) + "_" + std::to_string(counter_++) + ".txt")
  {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a test reads it.
    std::ofstream(path_) << text;
  }
  ~RecipeFile()
  {
    std::remove(path_.c_str());
  }
  const std::string& path() const
  {
    return path_;
  }

private:
  static int counter_;
  const std::string path_;
};
int RecipeFile::counter_ = 0;

/// The text of the KestrelException that reading path throws, or "" when it throws none.
std::string refusal(const std::string& path)
{
  // Only KestrelException is turned into text; another exception type leaves this function and
  // fails the test.
  try
  {
    readRecipe(path);
  }
  catch (const KestrelException& e)
  {
    return e.what();
  }
  // With an empty result, the callers' searches for a path or reason find nothing, so a file
  // accepted by mistake fails the test.
  return "";
}
}  // namespace

TEST(Recipe, skipsCommentsAndEmptyLinesAndTrimsNames)
{
  // Covers a comment, an empty line, a line of blanks only, blanks and a carriage return around a
  // name, and a last line without a newline.
  const RecipeFile file("# outputs\n\n  actual_q\t\r\ntimestamp\n   \n#runtime_state\nspeed_scaling");
  EXPECT_EQ(readRecipe(file.path()), (std::vector<std::string>{ "actual_q", "timestamp", "speed_scaling" }));
}

TEST(Recipe, refusesFilesThatGiveNoUsableRecipeNamingThePath)
{
  struct Case
  {
    const char* what;
    std::string text;
    std::string reason;
  };
  const std::vector<Case> cases{
    { "empty", "", "holds no field name" },
    { "only comments", "# nothing\n\n   \n", "holds no field name" },
    { "a list on one line", "actual_q,timestamp\n", "line 1: 'actual_q,timestamp' is not a field name" },
    { "a space inside", "timestamp\nactual q\n", "line 2: 'actual q' is not a field name" },
    { "a name twice", "timestamp\nactual_q\ntimestamp\n", "line 3: 'timestamp' is listed twice" },
    { "too large", std::string((1 << 20) + 1, '#'), "is larger than 1 MiB" },
  };
  for (const Case& c : cases)
  {
    const RecipeFile file(c.text);
    const std::string text = refusal(file.path());
    EXPECT_NE(text.find(file.path()), std::string::npos) << c.what << ": " << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << c.what << ": " << text;
  }
  const std::string missing = refusal("/tmp/kestrel_no_such_recipe.txt");
  EXPECT_NE(missing.find("'/tmp/kestrel_no_such_recipe.txt' cannot be read"), std::string::npos) << missing;
  // A folder exists but is not a regular file, so its message differs from that of a missing path.
  EXPECT_NE(refusal("/tmp").find("'/tmp' is not a regular file"), std::string::npos);
}

TEST(Recipe, theShippedRecipesHoldWhatTheNodeReadsAndEveryInput)
{
  const std::vector<std::string> outputs = readRecipe(kestrel_driver::test_peer::resource("rtde_output_recipe.txt"));
  for (const char* field :
       { "actual_q", "actual_qd", "target_speed_fraction", "speed_scaling", "runtime_state", "actual_TCP_force",
         "actual_TCP_pose", "standard_analog_input0", "standard_analog_input1", "standard_analog_output0",
         "standard_analog_output1", "tool_mode", "tool_analog_input0", "tool_analog_input1", "tool_output_voltage",
         "tool_output_current", "tool_temperature", "actual_digital_input_bits", "actual_digital_output_bits",
         "analog_io_types", "tool_analog_input_types", "timestamp", "target_q", "robot_mode", "safety_mode" })
  {
    EXPECT_NE(std::find(outputs.begin(), outputs.end(), field), outputs.end()) << field;
  }
  // The loop looks up 25 different names, so a size of 25 also rules out extra fields. A field
  // added to the shipped recipe must be added to the list above.
  EXPECT_EQ(outputs.size(), 25u);

  const std::vector<std::string> inputs = readRecipe(kestrel_driver::test_peer::resource("rtde_input_recipe.txt"));
  // Unlike the outputs, the inputs are compared as a whole, so their order counts too.
  EXPECT_EQ(inputs, (std::vector<std::string>{ "speed_slider_mask", "speed_slider_fraction",
                                               "standard_digital_output_mask", "standard_digital_output",
                                               "configurable_digital_output_mask", "configurable_digital_output",
                                               "tool_digital_output_mask", "tool_digital_output",
                                               "standard_analog_output_mask", "standard_analog_output_type",
                                               "standard_analog_output_0", "standard_analog_output_1" }));
}
