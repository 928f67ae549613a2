// Script texts as the script port receives them: any text is understood statement by statement, runs on the
// robot without harm, and is recorded as a line of printable ASCII.
#include <kestrel_robot_sim/robot.h>
#include <kestrel_robot_sim/script.h>
#include <kestrel_robot_sim/script_record.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  using namespace kestrel_robot_sim;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Script script = parseScript(text);
  Robot robot{ RobotConfig{} };
  // Twice: the second control program replaces a running one.
  for (int run = 0; run < 2; ++run)
  {
    robot.runScript(script);
    for (int i = 0; i < 3 * kTransitionSamples; ++i)
    {
      robot.step();
    }
  }
  ScriptRecord record;
  record.add(text);
  const std::string json = record.json();
  if (!std::all_of(json.begin(), json.end(), [](const char c) { return c >= 0x20 && c < 0x7F; }))
  {
    std::abort();
  }
  return 0;
}
