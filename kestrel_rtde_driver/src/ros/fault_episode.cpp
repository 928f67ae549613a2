/*
 * Counts the cycles of one fault, so that its owner can log it once at the start and end() once,
 * with the count, on recovery.
 */
#include <kestrel_rtde_driver/ros/fault_episode.h>

#include <ros/console.h>

namespace kestrel_driver
{
FaultEpisode::FaultEpisode(const char* recovered, const char* unit) : recovered_(recovered), unit_(unit)
{
}

bool FaultEpisode::count()
{
  // True for the first cycle of an episode, false until end() resets the count.
  return cycles_++ == 0;
}

void FaultEpisode::end()
{
  if (cycles_ == 0)
  {
    return;
  }
  ROS_INFO("%s after %llu %s", recovered_, static_cast<unsigned long long>(cycles_), unit_);
  cycles_ = 0;
}
}  // namespace kestrel_driver
