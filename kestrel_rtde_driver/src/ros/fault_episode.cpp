/*
 * Counts the cycles of one run of a fault, so that the caller can log just its first cycle, and
 * logs the recovery with the run's length when it ends; ending without an open run does nothing.
 */
#include <kestrel_rtde_driver/ros/fault_episode.h>

#include <ros/console.h>

namespace kestrel_driver
{
FaultEpisode::FaultEpisode(const char* recovered, const char* unit, HealthCounters& health, const LoopFault fault)
  : recovered_(recovered), unit_(unit), health_(health), fault_(fault)
{
}

bool FaultEpisode::count()
{
  const bool first = cycles_++ == 0;
  health_.faultCycle(fault_, first);
  return first;
}

void FaultEpisode::end()
{
  if (cycles_ == 0)
  {
    return;
  }
  health_.faultEnded(fault_);
  ROS_INFO("%s after %llu %s", recovered_, static_cast<unsigned long long>(cycles_), unit_);
  cycles_ = 0;
}
}  // namespace kestrel_driver
