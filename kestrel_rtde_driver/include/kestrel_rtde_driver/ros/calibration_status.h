#ifndef KESTREL_RTDE_DRIVER_ROS_CALIBRATION_STATUS_H
#define KESTREL_RTDE_DRIVER_ROS_CALIBRATION_STATUS_H

#include <kestrel_rtde_driver/kestrel/calibration_check.h>

#include <string>

namespace kestrel_driver
{
/// The robot's calibration checksum against the one that the description was made for, for the diagnostics.
struct CalibrationStatus
{
  CalibrationMatch match = CalibrationMatch::NOT_CHECKED;  ///< how they compared at the last reading
  std::string expected;                                    ///< the checksum given ("kinematics/hash")
  std::string robot;                                       ///< the robot's, as last read
};
}  // namespace kestrel_driver

#endif
