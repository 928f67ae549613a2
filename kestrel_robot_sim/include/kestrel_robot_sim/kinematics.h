#ifndef KESTREL_ROBOT_SIM_KINEMATICS_H
#define KESTREL_ROBOT_SIM_KINEMATICS_H

#include <kestrel_robot_sim/arm.h>
#include <kestrel_robot_sim/calibration.h>

#include <array>

namespace kestrel_robot_sim
{
/// A rotation matrix, row by row.
using Rotation = std::array<std::array<double, 3>, 3>;

/// The pose of tool0 in the base frame for joint positions q on an arm of that calibration: x, y, z and the
/// rotation vector. Real-time safe.
Vector6 tcpPose(const Calibration& calibration, const Joints& q);

/// The rotation vector (axis times angle, angle 0 to pi) of a rotation matrix. Real-time safe.
std::array<double, 3> rotationVector(const Rotation& r);
}  // namespace kestrel_robot_sim

#endif
