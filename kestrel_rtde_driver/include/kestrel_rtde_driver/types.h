#ifndef KESTREL_RTDE_DRIVER_TYPES_H
#define KESTREL_RTDE_DRIVER_TYPES_H

#include <array>
#include <cstdint>

namespace kestrel_driver
{
using vector3d_t = std::array<double, 3>;
using vector6d_t = std::array<double, 6>;
using vector6int32_t = std::array<int32_t, 6>;
using vector6uint32_t = std::array<uint32_t, 6>;

/// State of the speed-scaling ramp that follows a pause.
enum class PausingState
{
  PAUSED = 0,
  RUNNING = 1,
  RAMPUP = 2
};

namespace rtde_interface
{
/// The robot's program runtime state, as its "runtime_state" output reports it.
enum class RUNTIME_STATE : uint32_t
{
  STOPPING = 0,
  STOPPED = 1,
  PLAYING = 2,
  PAUSING = 3,
  PAUSED = 4,
  RESUMING = 5
};
}  // namespace rtde_interface
}  // namespace kestrel_driver

#endif
