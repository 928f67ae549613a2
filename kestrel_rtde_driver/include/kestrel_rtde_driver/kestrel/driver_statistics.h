#ifndef KESTREL_RTDE_DRIVER_KESTREL_DRIVER_STATISTICS_H
#define KESTREL_RTDE_DRIVER_KESTREL_DRIVER_STATISTICS_H

#include <cstdint>

namespace kestrel_driver
{
/// What the driver's connections have carried since it started, for diagnostics; every count only grows.
struct DriverStatistics
{
  uint64_t reconnections = 0;       ///< RTDE sessions set up again after a lost connection
  uint64_t skipped_samples = 0;     ///< samples that a newer one overtook before they were taken
  bool program_connected = false;   ///< the control program's command connection is up
  uint64_t commands_sent = 0;       ///< command frames (joint targets) that went out whole
  uint64_t keepalives_sent = 0;     ///< keep-alive frames that went out whole
};
}  // namespace kestrel_driver

#endif
