/*
 * Paces a loop on the monotonic clock: each wait sleeps until an absolute deadline worked out from
 * an origin and a tick count, so late wake-ups do not add up.
 */
#include <kestrel_robot_sim/pacer.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace kestrel_robot_sim
{
int64_t monotonicNs()
{
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

Pacer::Pacer(double rate) : origin_ns_(monotonicNs()), period_ns_(1e9L / rate)
{
}

void Pacer::setRate(double rate)
{
  // Rebases on the current tick's deadline while k_ and the old period still hold, so the schedule
  // continues without a jump.
  origin_ns_ = deadline(k_);
  k_ = 0;
  period_ns_ = 1e9L / rate;
}

int64_t Pacer::deadline(uint64_t k) const
{
  return origin_ns_ + static_cast<int64_t>(std::llround(static_cast<long double>(k) * period_ns_));
}

void Pacer::wait()
{
  const int64_t due = deadline(++k_);
  const timespec target{ static_cast<time_t>(due / 1000000000), static_cast<long>(due % 1000000000) };
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &target, nullptr) == EINTR)
  {
  }
  const int64_t lateness = monotonicNs() - due;
  ++stats_.samples;
  stats_.max_lateness_ns = std::max(stats_.max_lateness_ns, lateness);
  if (lateness > period_ns_)
  {
    // Whole missed periods are skipped, not caught up in a burst: 2.5 periods late skips 2.
    const auto overrun = static_cast<uint64_t>(lateness / period_ns_);
    ++stats_.late;
    stats_.skipped += overrun;
    k_ += overrun;
  }
}
}  // namespace kestrel_robot_sim
