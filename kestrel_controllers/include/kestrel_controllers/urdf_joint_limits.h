#ifndef KESTREL_CONTROLLERS_URDF_JOINT_LIMITS_H
#define KESTREL_CONTROLLERS_URDF_JOINT_LIMITS_H

#include <kestrel_controllers/position_limits.h>

#include <string>
#include <vector>

namespace kestrel_controllers
{
/// Fills `limits`, one per joint of `joints`, from the robot description `urdf`: a revolute or prismatic joint gets
/// its limit's lower and upper bound; a joint of another type stays unlimited (a continuous one marked so); so does
/// one missing from the description or one whose bounds leave no range (both left out), and these are named in
/// `unlimited`. False, with `error`, when `urdf` is not a robot description. Not real-time safe.
bool readUrdfJointLimits(const std::string& urdf, const std::vector<std::string>& joints,
                         std::vector<PositionLimits>& limits, std::vector<std::string>& unlimited, std::string& error);
}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_URDF_JOINT_LIMITS_H
