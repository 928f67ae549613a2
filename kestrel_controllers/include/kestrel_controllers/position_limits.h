#ifndef KESTREL_CONTROLLERS_POSITION_LIMITS_H
#define KESTREL_CONTROLLERS_POSITION_LIMITS_H

#include <limits>

namespace kestrel_controllers
{
/// The positions that one joint may be sent to; unlimited by default.
struct PositionLimits
{
  /// Whether the joint turns without end (URDF "continuous"): a position and one a full turn further are the same
  /// pose, so a trajectory may be shifted by whole turns to start the short way.
  bool continuous = false;
  /// Radians (or metres for a prismatic joint), from the URDF's lower limit.
  double lower = -std::numeric_limits<double>::infinity();
  /// The same from its upper limit; above lower.
  double upper = std::numeric_limits<double>::infinity();
};
}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_POSITION_LIMITS_H
