#include <kestrel_rtde_driver/ros/health_counters.h>

#include <chrono>
#include <cmath>

namespace kestrel_driver
{
namespace
{
/// A joint slower than this (rad/s) stands still: well below any commanded motion, above rounding.
constexpr double kMotionThreshold = 1e-3;

constexpr std::memory_order kRelaxed = std::memory_order_relaxed;

int64_t nanoseconds(const std::chrono::nanoseconds since_epoch)
{
  return since_epoch.count();
}

int64_t steadyNow()
{
  return nanoseconds(std::chrono::steady_clock::now().time_since_epoch());
}

int64_t wallNow()
{
  return nanoseconds(std::chrono::system_clock::now().time_since_epoch());
}

/// Adds one to a counter that only the loop writes: no read-modify-write instruction needed.
void increment(std::atomic<uint64_t>& counter)
{
  counter.store(counter.load(kRelaxed) + 1, kRelaxed);
}
}  // namespace

void HealthCounters::setControlFrequency(const uint32_t hz)
{
  // A cycle that took longer than two periods came more than one period late.
  late_period_ns_ = hz == 0 ? 0 : 2 * 1000000000LL / hz;
}

void HealthCounters::sampleTaken(const RobotSample& sample)
{
  increment(usable_samples_);
  last_sample_ns_.store(steadyNow(), kRelaxed);
  robot_mode_.store(sample.robot_mode, kRelaxed);
  safety_mode_.store(sample.safety_mode, kRelaxed);
  runtime_state_.store(sample.runtime_state, kRelaxed);
  bool moving = false;
  for (const double velocity : sample.joint_velocities)
  {
    moving = moving || std::fabs(velocity) > kMotionThreshold;
  }
  in_motion_.store(moving, kRelaxed);
}

void HealthCounters::faultCycle(const LoopFault fault, const bool first)
{
  switch (fault)
  {
    case LoopFault::MISSING_SAMPLES:
      increment(missing_samples_);
      break;
    case LoopFault::UNUSABLE_SAMPLES:
      increment(unusable_samples_);
      break;
    case LoopFault::UNSENDABLE_COMMANDS:
      increment(unsendable_commands_);
      break;
    case LoopFault::NONE:
      return;
  }
  if (first)
  {
    last_fault_end_ns_.store(0, kRelaxed);
    last_fault_start_ns_.store(wallNow(), kRelaxed);
    last_fault_.store(fault, kRelaxed);
  }
}

void HealthCounters::faultEnded(const LoopFault fault)
{
  if (last_fault_.load(kRelaxed) == fault)
  {
    last_fault_end_ns_.store(wallNow(), kRelaxed);
  }
}

void HealthCounters::cycleEnded(const double period, const bool joint_control)
{
  const int64_t period_ns = static_cast<int64_t>(period * 1e9);
  increment(cycles_);
  period_sum_ns_.store(period_sum_ns_.load(kRelaxed) + static_cast<uint64_t>(period_ns > 0 ? period_ns : 0), kRelaxed);
  if (period_ns > longest_period_ns_.load(kRelaxed))
  {
    // The reporter may have just taken the longest period: then this one opens the new span, as it should.
    longest_period_ns_.store(period_ns, kRelaxed);
  }
  if (late_period_ns_ > 0 && period_ns > late_period_ns_)
  {
    increment(late_cycles_);
  }
  joint_control_.store(joint_control, kRelaxed);
}

void HealthCounters::read(HealthSnapshot& snapshot) const
{
  snapshot.cycles = cycles_.load(kRelaxed);
  snapshot.period_sum_ns = period_sum_ns_.load(kRelaxed);
  snapshot.late_cycles = late_cycles_.load(kRelaxed);
  snapshot.usable_samples = usable_samples_.load(kRelaxed);
  snapshot.missing_samples = missing_samples_.load(kRelaxed);
  snapshot.unusable_samples = unusable_samples_.load(kRelaxed);
  snapshot.unsendable_commands = unsendable_commands_.load(kRelaxed);
  snapshot.last_sample_ns = last_sample_ns_.load(kRelaxed);
  snapshot.robot_mode = robot_mode_.load(kRelaxed);
  snapshot.safety_mode = safety_mode_.load(kRelaxed);
  snapshot.runtime_state = runtime_state_.load(kRelaxed);
  snapshot.in_motion = in_motion_.load(kRelaxed);
  snapshot.joint_control = joint_control_.load(kRelaxed);
  snapshot.last_fault = last_fault_.load(kRelaxed);
  snapshot.last_fault_start_ns = last_fault_start_ns_.load(kRelaxed);
  snapshot.last_fault_end_ns = last_fault_end_ns_.load(kRelaxed);
}

int64_t HealthCounters::takeLongestPeriod()
{
  return longest_period_ns_.exchange(0, kRelaxed);
}
}  // namespace kestrel_driver
