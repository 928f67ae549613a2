/*
 * Turns a safety mode into its upper-case text, with "UNKNOWN" for a value that matches neither
 * case.
 */
#include <kestrel_robot_sim/safety_mode.h>

namespace kestrel_robot_sim
{
const char* modeName(SafetyMode mode)
{
  switch (mode)
  {
    case SafetyMode::NORMAL:
      return "NORMAL";
    case SafetyMode::PROTECTIVE_STOP:
      return "PROTECTIVE_STOP";
  }
  return "UNKNOWN";
}
}  // namespace kestrel_robot_sim
