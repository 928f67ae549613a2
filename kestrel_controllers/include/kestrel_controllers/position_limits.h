#ifndef KESTREL_CONTROLLERS_POSITION_LIMITS_H
#define KESTREL_CONTROLLERS_POSITION_LIMITS_H

#include <limits>

namespace kestrel_controllers
{
/// The positions that one joint may be sent to; unlimited by default.
struct PositionLimits
{
  /// Radians (or metres for a prismatic joint), from the URDF's lower limit.
  double lower = -std::numeric_limits<double>::infinity();
  /// The same from its upper limit; above lower.
  double upper = std::numeric_limits<double>::infinity();
};
}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_POSITION_LIMITS_H
