#ifndef KESTREL_RTDE_DRIVER_ROS_CALIBRATION_STATUS_H
#define KESTREL_RTDE_DRIVER_ROS_CALIBRATION_STATUS_H

#include <string>

namespace kestrel_driver
{
/// What the node knows of the robot's calibration checksum against the one that the description was made for.
struct CalibrationStatus
{
  enum class Result
  {
    NOT_GIVEN,    ///< no checksum given ("kinematics/hash" empty): the description may not match the robot
    NOT_CHECKED,  ///< a checksum is given, the robot's is not known
    MATCH,        ///< the robot's checksum is the given one
    MISMATCH,     ///< the robot's checksum differs: the description does not match the robot
  };

  Result result = Result::NOT_GIVEN;
  /// The checksum given to the node.
  std::string expected;
  /// The robot's checksum, where known.
  std::string robot;
};
}  // namespace kestrel_driver

#endif
