#ifndef KESTREL_CONTROLLERS_POSITION_LIMITS_H
#define KESTREL_CONTROLLERS_POSITION_LIMITS_H

#include <limits>

namespace kestrel_controllers
{
/// The positions that one joint may be sent to; unlimited by default.
struct PositionLimits
{
  /// Lowest position.
  double lower = -std::numeric_limits<double>::infinity();
  /// Highest position.
  double upper = std::numeric_limits<double>::infinity();
};
}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_POSITION_LIMITS_H
