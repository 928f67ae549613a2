/*
 * Maps six runtime states to fixed lower-case words; a value that matches no case leaves the
 * switch and comes back as "unknown".
 */
#include <kestrel_robot_sim/runtime_state.h>

namespace kestrel_robot_sim
{
const char* stateName(RuntimeState state)
{
  switch (state)
  {
    case RuntimeState::STOPPING:
      return "stopping";
    case RuntimeState::STOPPED:
      return "stopped";
    case RuntimeState::PLAYING:
      return "playing";
    case RuntimeState::PAUSING:
      return "pausing";
    case RuntimeState::PAUSED:
      return "paused";
    case RuntimeState::RESUMING:
      return "resuming";
  }
  return "unknown";
}
}  // namespace kestrel_robot_sim
