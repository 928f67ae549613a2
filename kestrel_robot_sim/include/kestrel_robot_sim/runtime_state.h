#ifndef KESTREL_ROBOT_SIM_RUNTIME_STATE_H
#define KESTREL_ROBOT_SIM_RUNTIME_STATE_H

#include <cstdint>

namespace kestrel_robot_sim
{
/// The program runtime state as the robot reports it.
enum class RuntimeState : uint32_t
{
  STOPPING = 0,
  STOPPED = 1,
  PLAYING = 2,
  PAUSING = 3,
  PAUSED = 4,
  RESUMING = 5
};

/// Lower-case name of a state, for answers and log lines. Real-time safe.
const char* stateName(RuntimeState state);
}  // namespace kestrel_robot_sim

#endif
