/*
 * Tests a joint vector against one symmetric limit, inclusive; a NaN joint fails the comparison.
 */
#include <kestrel_robot_sim/arm.h>

#include <algorithm>
#include <cmath>

namespace kestrel_robot_sim
{
bool withinJointLimits(const Joints& q)
{
  return std::all_of(q.begin(), q.end(), [](double v) { return std::fabs(v) <= kJointLimit; });
}
}  // namespace kestrel_robot_sim
