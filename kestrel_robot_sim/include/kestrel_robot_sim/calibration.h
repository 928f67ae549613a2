#ifndef KESTREL_ROBOT_SIM_CALIBRATION_H
#define KESTREL_ROBOT_SIM_CALIBRATION_H

#include <kestrel_robot_sim/arm.h>

#include <array>
#include <cstdint>
#include <string>

namespace kestrel_robot_sim
{
/// Denavit-Hartenberg parameters of one joint as this robot has them: the nominal ones plus its deviations.
struct CalibratedJoint
{
  double d;             ///< offset along the previous z, m
  double a;             ///< length along x, m
  double alpha;         ///< twist about x, rad
  double theta_offset;  ///< joint zero: the DH angle is the joint position plus this, rad
};

/// The robot's own kinematics, base frame to tool0.
using Calibration = std::array<CalibratedJoint, kJointCount>;

/// Largest deviation of a seeded calibration: lengths d and a in m, joint zeros in rad.
constexpr double kLengthDeviation = 0.003;
constexpr double kZeroDeviation = 0.003;

/// The nominal kinematics (kDhParameters, zero offsets). Real-time safe.
Calibration nominalCalibration();

/// The calibration of the robot with this serial number: nominal plus deviations of up to kLengthDeviation on
/// every d and a and up to kZeroDeviation on every joint zero, the same for the same number. Real-time safe.
Calibration seededCalibration(uint64_t serial_number);

/// Reads a kinematics file (the keys d, a, alpha and theta_offset, each a list of six numbers on one line, as
/// the description package writes them); throws std::invalid_argument naming the file and the fault. Lengths
/// must lie within 2 m and angles within pi. Not real-time safe.
Calibration readCalibrationFile(const std::string& path);

/// The checksum that the robot reports: FNV-1a (64 bit) over the 24 values, joint by joint d, a, alpha,
/// theta_offset, each as a big-endian IEEE 754 double, written as 16 lower-case hex digits. Not real-time safe.
std::string calibrationChecksum(const Calibration& calibration);
}  // namespace kestrel_robot_sim

#endif
