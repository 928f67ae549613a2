#ifndef KESTREL_CONTROLLERS_ALL_FINITE_H
#define KESTREL_CONTROLLERS_ALL_FINITE_H

#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrel_controllers
{
/// Whether every value is a finite number (none is NaN or infinite). Real-time safe.
inline bool allFinite(const std::vector<double>& values)
{
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}
}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_ALL_FINITE_H
