// The speed-scaling ramp, cycle by cycle, as the robot's runtime state and scaling change.
#include <kestrel_rtde_driver/ros/speed_scaling_ramp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using kestrel_driver::PausingState;

namespace
{
/// One cycle of the ramp: what the robot reports, and the scaling and ramp state that must follow.
struct RampStep
{
  uint32_t runtime_state;  // NO_SAMPLE: the driver has no sample for this cycle
  double speed_scaling;    // with the slider at 1, unless the case says otherwise
  double combined;
  PausingState state;
};
// A marker for the test loop only: it selects hold() and is never passed to update().
constexpr uint32_t NO_SAMPLE = 99;
constexpr uint32_t STOPPED = 1, PLAYING = 2, PAUSING = 3, PAUSED = 4, RESUMING = 5;
constexpr PausingState P_PAUSED = PausingState::PAUSED, P_RUNNING = PausingState::RUNNING,
                       P_RAMPUP = PausingState::RAMPUP;

/// A pause, then `cycles` cycles of playing at scaling p: 0.01 more per cycle, capped at p, ending in RUNNING in
/// the cycle whose uncapped value exceeds p.
std::vector<RampStep> pauseThenRamp(double p, int cycles)
{
  // The pause has to come first: from the initial RUNNING state, playing would give the full
  // scaling at once, without a ramp.
  std::vector<RampStep> steps = { { PAUSED, p, p, P_PAUSED } };
  double ramp = 0.0;
  for (int i = 0; i < cycles; ++i)
  {
    // Summed step by step, not computed as a multiple of 0.01, because the results are compared
    // exactly and must carry the same rounding. That rounding puts the hundredth sum just above
    // 1.0, so the ramp to 1.0 already ends in that cycle.
    ramp += 0.01;
    // The comparison is strict. With p = 0.01 the first sum equals p and the state stays RAMPUP;
    // the second, 0.02, exceeds it and gives RUNNING, with the output capped at 0.01.
    steps.push_back({ PLAYING, p, std::min(ramp, p), ramp > p ? P_RUNNING : P_RAMPUP });
  }
  return steps;
}
}  // namespace

// Each case feeds its steps to one ramp object, so a step's expected result depends on the steps
// before it. In the case of the falling scaling, for example, the ramp reaches 0.01 and 0.02; the
// next value, 0.03, is above the new scaling of 0.025, so the output is 0.025 and the ramp ends.
TEST(SpeedScalingRamp, RampsUpAfterAPause)
{
  struct Case
  {
    const char* name;
    std::vector<RampStep> steps;
    double slider;
  };
  std::vector<Case> cases = {
    { "playing from the start: the scaling at once", { { PLAYING, 0.9, 0.9, P_RUNNING } }, 1.0 },
    { "slider times scaling", { { PLAYING, 0.8, 0.4, P_RUNNING } }, 0.5 },
    { "ramp to 1.0 ends in its hundredth cycle at exactly 1.0", pauseThenRamp(1.0, 100), 1.0 },
    { "ramp to 0.5 ends in its fiftieth cycle at exactly 0.5", pauseThenRamp(0.5, 50), 1.0 },
    { "ramp to 0.01 needs a second cycle to end",
      { { PAUSED, 0.01, 0.01, P_PAUSED }, { PLAYING, 0.01, 0.01, P_RAMPUP }, { PLAYING, 0.01, 0.01, P_RUNNING } },
      1.0 },
    { "ramp to 0.005 ends in the cycle that starts it",
      { { PAUSED, 0.005, 0.005, P_PAUSED }, { PLAYING, 0.005, 0.005, P_RUNNING } },
      1.0 },
    { "ramp to 0 ends in the cycle that starts it",
      { { PAUSED, 0.0, 0.0, P_PAUSED }, { PLAYING, 0.0, 0.0, P_RUNNING } },
      1.0 },
    { "scaling falling below the ramp ends it",
      { { PAUSED, 1.0, 1.0, P_PAUSED },
        { PLAYING, 1.0, 0.01, P_RAMPUP },
        { PLAYING, 1.0, 0.02, P_RAMPUP },
        { PLAYING, 0.025, 0.025, P_RUNNING } },
      1.0 },
    { "pause during the ramp gives the scaling",
      { { PAUSED, 1.0, 1.0, P_PAUSED }, { PLAYING, 1.0, 0.01, P_RAMPUP }, { PAUSED, 0.8, 0.8, P_PAUSED } },
      1.0 },
    { "resuming during the ramp keeps ramping",
      { { PAUSED, 1.0, 1.0, P_PAUSED }, { PLAYING, 1.0, 0.01, P_RAMPUP }, { RESUMING, 1.0, 0.02, P_RAMPUP } },
      1.0 },
    { "resuming outside the ramp gives 0",
      { { RESUMING, 1.0, 0.0, P_RUNNING }, { PAUSED, 1.0, 1.0, P_PAUSED }, { RESUMING, 1.0, 0.0, P_PAUSED } },
      1.0 },
    { "pausing gives the scaling",
      { { PAUSING, 0.7, 0.7, P_RUNNING }, { PAUSED, 0.7, 0.7, P_PAUSED }, { PAUSING, 0.7, 0.7, P_PAUSED } },
      1.0 },
    { "a stop after a pause keeps the pause until playing",
      { { PAUSED, 1.0, 1.0, P_PAUSED }, { STOPPED, 1.0, 1.0, P_PAUSED }, { PLAYING, 1.0, 0.01, P_RAMPUP } },
      1.0 },
    { "a cycle without a sample holds the scaling at 0 and ramps up again after it",
      { { PLAYING, 1.0, 1.0, P_RUNNING },
        { NO_SAMPLE, 0.0, 0.0, P_PAUSED },
        { PLAYING, 1.0, 0.01, P_RAMPUP },
        { PLAYING, 1.0, 0.02, P_RAMPUP },
        { NO_SAMPLE, 0.0, 0.0, P_PAUSED },
        { PLAYING, 1.0, 0.01, P_RAMPUP } },
      1.0 },
    { "a cycle without a sample during a pause keeps the pause",
      { { PAUSED, 1.0, 1.0, P_PAUSED }, { NO_SAMPLE, 0.0, 0.0, P_PAUSED }, { PAUSED, 1.0, 1.0, P_PAUSED },
        { RESUMING, 1.0, 0.0, P_PAUSED }, { PLAYING, 1.0, 0.01, P_RAMPUP } },
      1.0 },
  };
  for (const Case& c : cases)
  {
    // Starting in RUNNING lets the first case expect 0.9 in its first playing cycle.
    PausingState state = PausingState::RUNNING;
    double combined = 0.0;
    // Has to equal the step that pauseThenRamp adds, or the expected values no longer match.
    const double increment = 0.01;
    kestrel_driver::SpeedScalingRamp ramp(state, combined, increment);
    for (size_t i = 0; i < c.steps.size(); ++i)
    {
      const RampStep& step = c.steps[i];
      if (step.runtime_state == NO_SAMPLE)
      {
        // hold() takes no scaling, so the speed_scaling of such a step is not used.
        ramp.hold();
      }
      else
      {
        ramp.update(step.runtime_state, c.slider * step.speed_scaling);
      }
      // Exact equality is intended: a ramp that ends at nearly 1.0 would leave the robot's scaling
      // slightly off.
      EXPECT_EQ(combined, step.combined) << c.name << ", cycle " << i;
      EXPECT_EQ(state, step.state) << c.name << ", cycle " << i;
    }
  }
}
