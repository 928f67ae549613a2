#include <kestrel_controllers/velocity_gains.h>

#include <ros/console.h>

#include <cmath>

namespace kestrel_controllers
{
namespace
{
/// Reads `name` into `value`, which keeps its default when the parameter is not set and `required` is false; false,
/// after an ERROR, when it is missing but required or not a finite number of at least 0.
bool readGain(const ros::NodeHandle& nh, const std::string& name, double& value, bool required = false)
{
  if (!nh.hasParam(name))
  {
    if (required)
    {
      ROS_ERROR_STREAM("Parameter '" << nh.resolveName(name) << "' is not set: a velocity trajectory controller needs "
                                                                 "a p gain for every joint.");
    }
    return !required;
  }
  if (!nh.getParam(name, value) || !std::isfinite(value) || value < 0.0)
  {
    ROS_ERROR_STREAM("Parameter '" << nh.resolveName(name) << "' must be a number of at least 0.");
    return false;
  }
  return true;
}
}  // namespace

bool readVelocityGains(const ros::NodeHandle& nh, const std::vector<std::string>& joints,
                       std::vector<VelocityGains>& gains)
{
  gains.assign(joints.size(), VelocityGains());
  for (std::size_t j = 0; j < joints.size(); ++j)
  {
    const std::string prefix = "gains/" + joints[j] + "/";
    VelocityGains& g = gains[j];
    if (!readGain(nh, prefix + "p", g.p, true) || !readGain(nh, prefix + "i", g.i) ||
        !readGain(nh, prefix + "d", g.d) || !readGain(nh, prefix + "i_clamp", g.i_clamp) ||
        !readGain(nh, "velocity_ff/" + joints[j], g.velocity_ff))
    {
      return false;
    }
  }
  return true;
}
}  // namespace kestrel_controllers
