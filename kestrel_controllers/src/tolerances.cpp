/*
 * Checks each joint's position and velocity error against its tolerances and puts the first
 * violation found into words.
 */
#include <kestrel_controllers/tolerances.h>

#include <cmath>
#include <sstream>

namespace kestrel_controllers
{
namespace
{
bool exceeds(double error, double tolerance)
{
  // A tolerance of zero or less switches the check off. The negated comparison makes a NaN error
  // count as exceeding: with tolerance 0.2, both -0.3 and NaN exceed.
  return tolerance > 0.0 && !(std::abs(error) <= tolerance);
}
}  // namespace

bool withinTolerances(const TrajectoryPoint& error, const std::vector<StateTolerance>& tolerances,
                      ToleranceViolation& violation)
{
  for (std::size_t j = 0; j < tolerances.size(); ++j)
  {
    const StateTolerance& t = tolerances[j];
    const bool position = exceeds(error.position[j], t.position);
    if (position || exceeds(error.velocity[j], t.velocity))
    {
      // Position takes precedence when both are exceeded. `violation` is written only on failure,
      // so callers must not read it after true.
      violation.joint = j;
      violation.velocity = !position;
      violation.error = position ? error.position[j] : error.velocity[j];
      violation.tolerance = position ? t.position : t.velocity;
      return false;
    }
  }
  return true;
}

std::string describe(const ToleranceViolation& violation, const std::vector<std::string>& joint_names)
{
  const char* unit = violation.velocity ? " rad/s" : " rad";
  std::ostringstream text;
  text << "joint '" << joint_names.at(violation.joint) << "' " << (violation.velocity ? "velocity" : "position")
       << " error " << violation.error << unit << " exceeds " << violation.tolerance << unit;
  return text.str();
}
}  // namespace kestrel_controllers
