/*
 * Builds the driver used by default, moving the settings into a KestrelDriver that the caller
 * owns.
 */
#include <kestrel_rtde_driver/kestrel/kestrel_driver.h>
#include <kestrel_rtde_driver/ros/driver_factory.h>

#include <utility>

namespace kestrel_driver
{
std::unique_ptr<RobotDriver> connectDriver(DriverSettings settings)
{
  return std::make_unique<KestrelDriver>(std::move(settings));
}
}  // namespace kestrel_driver
