/*
 * Reads position limits for the named joints from a URDF string. Entry j of `limits` belongs to
 * `joints[j]`; a joint that is unknown or has no usable range is appended to `unlimited` and keeps
 * its default entry, without failing the call.
 */
#include <kestrel_controllers/urdf_joint_limits.h>

#include <urdf/model.h>

namespace kestrel_controllers
{
bool readUrdfJointLimits(const std::string& urdf, const std::vector<std::string>& joints,
                         std::vector<PositionLimits>& limits, std::vector<std::string>& unlimited, std::string& error)
{
  urdf::Model model;
  if (!model.initString(urdf))
  {
    error = "it is not a valid URDF";
    return false;
  }
  limits.assign(joints.size(), PositionLimits());
  for (std::size_t j = 0; j < joints.size(); ++j)
  {
    const urdf::JointConstSharedPtr joint = model.getJoint(joints[j]);
    if (joint && joint->type != urdf::Joint::REVOLUTE && joint->type != urdf::Joint::PRISMATIC)
    {
      limits[j].continuous = joint->type == urdf::Joint::CONTINUOUS;
      continue;  // these turn (or move) without end
    }
    // The negated `<` also catches NaN bounds and equal ones, such as 0 and 0.
    if (!joint || !joint->limits || !(joint->limits->lower < joint->limits->upper))
    {
      unlimited.push_back(joints[j]);
      continue;
    }
    limits[j].lower = joint->limits->lower;
    limits[j].upper = joint->limits->upper;
  }
  return true;
}
}  // namespace kestrel_controllers
