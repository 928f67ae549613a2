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
  uint32_t runtime_state;  // kNoSample: the driver has no sample for this cycle
  double speed_scaling;    // with the slider at 1, unless the case says otherwise
  double combined;
  PausingState state;
};
// Lies outside the runtime states 1 to 5 listed below, so a step can carry it in runtime_state;
// the test loop then calls hold() instead of passing the number to update().
constexpr uint32_t kNoSample = 99;
constexpr uint32_t kStopped = 1, kPlaying = 2, kPausing = 3, kPaused = 4, kResuming = 5;
constexpr PausingState kRampPaused = PausingState::PAUSED, kRampRunning = PausingState::RUNNING,
                       kRampUp = PausingState::RAMPUP;

/// A pause, then `cycles` cycles of playing at scaling p: 0.01 more per cycle, capped at p, ending in RUNNING in
/// the cycle whose uncapped value exceeds p.
std::vector<RampStep> pauseThenRamp(double p, int cycles)
{
  // The leading paused cycle is what makes the next playing cycle start a ramp; without it the
  // state would still be RUNNING and playing would take p at once.
  std::vector<RampStep> steps = { { kPaused, p, p, kRampPaused } };
  double ramp = 0.0;
  for (int i = 0; i < cycles; ++i)
  {
    // Summed step by step rather than computed as i * 0.01, because the results are compared
    // exactly and rounding adds up: a hundred additions give slightly more than 1.0, which is why
    // the ramp to 1.0 ends in cycle 100 and not 101.
    ramp += 0.01;
    // The comparison is strict, so a ramp that exactly equals p is still RAMPUP. With p = 0.01 the
    // first cycle gives 0.01 > 0.01, which is false, and the second gives 0.02 > 0.01, which ends
    // it.
    steps.push_back({ kPlaying, p, std::min(ramp, p), ramp > p ? kRampRunning : kRampUp });
  }
  return steps;
}
}  // namespace

TEST(SpeedScalingRamp, RampsUpAfterAPause)
{
  struct Case
  {
    const char* name;
    std::vector<RampStep> steps;
    double slider;
  };
  // The steps of a case build on each other. In the falling-scaling case the ramp reaches 0.01 and
  // 0.02, and its next value of about 0.03 exceeds the new scaling 0.025, so the output is capped
  // there and the state becomes RUNNING.
  std::vector<Case> cases = {
    { "playing from the start: the scaling at once", { { kPlaying, 0.9, 0.9, kRampRunning } }, 1.0 },
    { "slider times scaling", { { kPlaying, 0.8, 0.4, kRampRunning } }, 0.5 },
    { "ramp to 1.0 ends in its hundredth cycle at exactly 1.0", pauseThenRamp(1.0, 100), 1.0 },
    { "ramp to 0.5 ends in its fiftieth cycle at exactly 0.5", pauseThenRamp(0.5, 50), 1.0 },
    { "ramp to 0.01 needs a second cycle to end",
      { { kPaused, 0.01, 0.01, kRampPaused }, { kPlaying, 0.01, 0.01, kRampUp }, { kPlaying, 0.01, 0.01, kRampRunning } },
      1.0 },
    { "ramp to 0.005 ends in the cycle that starts it",
      { { kPaused, 0.005, 0.005, kRampPaused }, { kPlaying, 0.005, 0.005, kRampRunning } },
      1.0 },
    { "ramp to 0 ends in the cycle that starts it",
      { { kPaused, 0.0, 0.0, kRampPaused }, { kPlaying, 0.0, 0.0, kRampRunning } },
      1.0 },
    { "scaling falling below the ramp ends it",
      { { kPaused, 1.0, 1.0, kRampPaused },
        { kPlaying, 1.0, 0.01, kRampUp },
        { kPlaying, 1.0, 0.02, kRampUp },
        { kPlaying, 0.025, 0.025, kRampRunning } },
      1.0 },
    { "pause during the ramp gives the scaling",
      { { kPaused, 1.0, 1.0, kRampPaused }, { kPlaying, 1.0, 0.01, kRampUp }, { kPaused, 0.8, 0.8, kRampPaused } },
      1.0 },
    { "resuming during the ramp keeps ramping",
      { { kPaused, 1.0, 1.0, kRampPaused }, { kPlaying, 1.0, 0.01, kRampUp }, { kResuming, 1.0, 0.02, kRampUp } },
      1.0 },
    { "resuming outside the ramp gives 0",
      { { kResuming, 1.0, 0.0, kRampRunning }, { kPaused, 1.0, 1.0, kRampPaused }, { kResuming, 1.0, 0.0, kRampPaused } },
      1.0 },
    { "pausing gives the scaling",
      { { kPausing, 0.7, 0.7, kRampRunning }, { kPaused, 0.7, 0.7, kRampPaused }, { kPausing, 0.7, 0.7, kRampPaused } },
      1.0 },
    { "a stop after a pause keeps the pause until playing",
      { { kPaused, 1.0, 1.0, kRampPaused }, { kStopped, 1.0, 1.0, kRampPaused }, { kPlaying, 1.0, 0.01, kRampUp } },
      1.0 },
    { "a cycle without a sample holds the scaling at 0 and ramps up again after it",
      { { kPlaying, 1.0, 1.0, kRampRunning },
        { kNoSample, 0.0, 0.0, kRampPaused },
        { kPlaying, 1.0, 0.01, kRampUp },
        { kPlaying, 1.0, 0.02, kRampUp },
        { kNoSample, 0.0, 0.0, kRampPaused },
        { kPlaying, 1.0, 0.01, kRampUp } },
      1.0 },
    { "a cycle without a sample during a pause keeps the pause",
      { { kPaused, 1.0, 1.0, kRampPaused }, { kNoSample, 0.0, 0.0, kRampPaused }, { kPaused, 1.0, 1.0, kRampPaused },
        { kResuming, 1.0, 0.0, kRampPaused }, { kPlaying, 1.0, 0.01, kRampUp } },
      1.0 },
  };
  for (const Case& c : cases)
  {
    // The ramp reports through these two variables, which the checks below read after each cycle.
    // They are new for each case, so no pause leaks from one case into the next.
    PausingState state = PausingState::RUNNING;
    double combined = 0.0;
    const double increment = 0.01;
    kestrel_driver::SpeedScalingRamp ramp(state, combined, increment);
    for (size_t i = 0; i < c.steps.size(); ++i)
    {
      const RampStep& step = c.steps[i];
      if (step.runtime_state == kNoSample)
      {
        ramp.hold();
      }
      else
      {
        // The ramp gets the product of slider and scaling, so its cap is that product: 0.5 * 0.8
        // gives 0.4. Halving a double is exact, which keeps the equality check below valid.
        ramp.update(step.runtime_state, c.slider * step.speed_scaling);
      }
      EXPECT_EQ(combined, step.combined) << c.name << ", cycle " << i;
      EXPECT_EQ(state, step.state) << c.name << ", cycle " << i;
    }
  }
}
