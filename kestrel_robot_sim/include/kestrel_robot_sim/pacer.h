#ifndef KESTREL_ROBOT_SIM_PACER_H
#define KESTREL_ROBOT_SIM_PACER_H

#include <cstdint>
#include <ctime>

namespace kestrel_robot_sim
{
/// How well the pacer kept its deadlines.
struct PacerStats
{
  uint64_t samples = 0;           ///< deadlines served
  uint64_t late = 0;              ///< samples later than one period
  uint64_t skipped = 0;           ///< deadlines passed over after a late sample
  int64_t max_lateness_ns = 0;    ///< worst wake-up after a deadline
};

/// Paces a loop on absolute deadlines of CLOCK_MONOTONIC: deadline k is start + k periods, so errors never
/// add up. A sample later than one period is served at once and the deadlines it overran are skipped, so
/// nothing bursts to catch up.
class Pacer
{
public:
  /// The first deadline is one period from now. Real-time safe.
  explicit Pacer(double rate);
  /// Keeps the current deadline and continues with the new period after it. Real-time safe.
  void setRate(double rate);
  /// Sleeps until the next deadline: the sample thread's one wait, real-time safe.
  void wait();
  /// The counts so far. Real-time safe.
  const PacerStats& stats() const
  {
    return stats_;
  }

private:
  int64_t deadline(uint64_t k) const;

  int64_t origin_ns_;       ///< deadline 0
  long double period_ns_;
  uint64_t k_ = 0;          ///< index of the last deadline served
  PacerStats stats_;
};

/// CLOCK_MONOTONIC in nanoseconds. Real-time safe.
int64_t monotonicNs();
}  // namespace kestrel_robot_sim

#endif
