#include <kestrel_rtde_driver/ros/loop_fault.h>

namespace kestrel_driver
{
const char* describe(const LoopFault fault)
{
  switch (fault)
  {
    case LoopFault::NONE:
      return "none";
    case LoopFault::MISSING_SAMPLES:
      return "cycles without a sample";
    case LoopFault::UNUSABLE_SAMPLES:
      return "unusable samples";
    case LoopFault::UNSENDABLE_COMMANDS:
      return "joint commands that could not be sent";
  }
  return "none";
}
}  // namespace kestrel_driver
