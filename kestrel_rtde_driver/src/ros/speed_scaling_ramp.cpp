/*
 * Computes the combined speed scaling from the robot's runtime state, raising it step by step
 * after a pause instead of letting it jump. The pausing state and the result live with the caller
 * and are changed through references.
 */
#include <kestrel_rtde_driver/ros/speed_scaling_ramp.h>

#include <algorithm>

namespace kestrel_driver
{
namespace
{
constexpr uint32_t kPlaying = static_cast<uint32_t>(rtde_interface::RUNTIME_STATE::PLAYING);
constexpr uint32_t kPaused = static_cast<uint32_t>(rtde_interface::RUNTIME_STATE::PAUSED);
constexpr uint32_t kResuming = static_cast<uint32_t>(rtde_interface::RUNTIME_STATE::RESUMING);
}  // namespace

SpeedScalingRamp::SpeedScalingRamp(PausingState& state, double& combined, const double& increment)
  : state_(state), combined_(combined), increment_(increment)
{
}

void SpeedScalingRamp::update(const uint32_t runtime_state, const double scaling)
{
  if (runtime_state == kPaused)
  {
    state_ = PausingState::PAUSED;
  }
  else if (runtime_state == kPlaying && state_ == PausingState::PAUSED)
  {
    combined_ = 0.0;
    state_ = PausingState::RAMPUP;
  }

  if (state_ == PausingState::RAMPUP)
  {
    // With scaling 0.5 and increment 0.25, successive calls give 0.25, 0.5 and 0.5. Only the
    // third, where the ramp reaches 0.75 and exceeds the scaling, ends the ramp.
    const double ramp = combined_ + increment_;
    combined_ = std::min(ramp, scaling);
    if (ramp > scaling)
    {
      state_ = PausingState::RUNNING;
    }
  }
  else if (runtime_state == kResuming)
  {
    combined_ = 0.0;
  }
  else
  {
    combined_ = scaling;
  }
}

void SpeedScalingRamp::hold()
{
  // The scaled controllers' time stands while the scaling is 0; the next usable sample ramps it up as after a
  // pause.
  combined_ = 0.0;
  state_ = PausingState::PAUSED;
}
}  // namespace kestrel_driver
