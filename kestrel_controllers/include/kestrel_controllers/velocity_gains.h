#ifndef KESTREL_CONTROLLERS_VELOCITY_GAINS_H
#define KESTREL_CONTROLLERS_VELOCITY_GAINS_H

#include <ros/node_handle.h>

#include <string>
#include <vector>

namespace kestrel_controllers
{
/// How one joint's velocity command follows its trajectory: velocity feed-forward plus a PID term on the position
/// error, in the parameter names of the stock velocity joint trajectory controller.
struct VelocityGains
{
  /// "gains/<joint>/p" (1/s): velocity per radian of position error; required.
  double p = 0.0;
  /// "gains/<joint>/i" (1/s^2): velocity per radian-second of accumulated error.
  double i = 0.0;
  /// "gains/<joint>/d" (1): velocity per rad/s of velocity error.
  double d = 0.0;
  /// "gains/<joint>/i_clamp" (rad/s): the largest velocity that the integral term may add, either way.
  double i_clamp = 0.0;
  /// "velocity_ff/<joint>" (1): how much of the trajectory's velocity goes into the command.
  double velocity_ff = 0.0;
};

/// Reads the gains of each of `joints` below `nh` into `gains`; false, after an ERROR that names the parameter, when
/// a p gain is missing or a value is not a finite number of at least 0. Not real-time safe.
bool readVelocityGains(const ros::NodeHandle& nh, const std::vector<std::string>& joints,
                       std::vector<VelocityGains>& gains);
}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_VELOCITY_GAINS_H
