#include <kestrel_robot_sim/kinematics.h>

#include <algorithm>
#include <cmath>

namespace kestrel_robot_sim
{
namespace
{
using Transform = std::array<std::array<double, 4>, 4>;

Transform multiply(const Transform& a, const Transform& b)
{
  Transform c{};
  for (size_t i = 0; i < 4; ++i)
  {
    for (size_t j = 0; j < 4; ++j)
    {
      for (size_t k = 0; k < 4; ++k)
      {
        c[i][j] += a[i][k] * b[k][j];
      }
    }
  }
  return c;
}

/// Rot_z(theta) Trans_z(d) Trans_x(a) Rot_x(alpha).
Transform dhTransform(const CalibratedJoint& p, double theta)
{
  const double ct = std::cos(theta), st = std::sin(theta);
  const double ca = std::cos(p.alpha), sa = std::sin(p.alpha);
  return { { { ct, -st * ca, st * sa, p.a * ct },
             { st, ct * ca, -ct * sa, p.a * st },
             { 0.0, sa, ca, p.d },
             { 0.0, 0.0, 0.0, 1.0 } } };
}
}  // namespace

Vector6 tcpPose(const Calibration& calibration, const Joints& q)
{
  Transform t{ { { 1, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 1, 0 }, { 0, 0, 0, 1 } } };
  for (size_t i = 0; i < kJointCount; ++i)
  {
    t = multiply(t, dhTransform(calibration[i], q[i] + calibration[i].theta_offset));
  }
  Rotation r{};
  for (size_t i = 0; i < 3; ++i)
  {
    for (size_t j = 0; j < 3; ++j)
    {
      r[i][j] = t[i][j];
    }
  }
  const auto rv = rotationVector(r);
  return { t[0][3], t[1][3], t[2][3], rv[0], rv[1], rv[2] };
}

std::array<double, 3> rotationVector(const Rotation& r)
{
  // R = cos I + sin [axis]x + (1 - cos) axis axis^T: the skew part holds 2 sin axis, the trace 1 + 2 cos.
  const std::array<double, 3> skew = { r[2][1] - r[1][2], r[0][2] - r[2][0], r[1][0] - r[0][1] };
  const double sine = std::sqrt(skew[0] * skew[0] + skew[1] * skew[1] + skew[2] * skew[2]) / 2.0;
  const double cosine = (r[0][0] + r[1][1] + r[2][2] - 1.0) / 2.0;
  const double angle = std::atan2(sine, cosine);
  if (cosine > 0.0)
  {
    // Below 90 degrees the skew part is well conditioned; near 0 it is the rotation vector to first order.
    const double scale = sine < 1e-12 ? 0.5 : angle / (2.0 * sine);
    return { skew[0] * scale, skew[1] * scale, skew[2] * scale };
  }
  // Above 90 degrees the symmetric part (1 - cos) axis axis^T is the better conditioned one.
  Rotation outer{};
  size_t largest = 0;
  for (size_t i = 0; i < 3; ++i)
  {
    for (size_t j = 0; j < 3; ++j)
    {
      outer[i][j] = ((r[i][j] + r[j][i]) / 2.0 - (i == j ? cosine : 0.0)) / (1.0 - cosine);
    }
    largest = outer[i][i] > outer[largest][largest] ? i : largest;
  }
  std::array<double, 3> axis{};
  const double pivot = std::sqrt(std::max(0.0, outer[largest][largest]));
  for (size_t k = 0; k < 3; ++k)
  {
    axis[k] = k == largest ? pivot : outer[largest][k] / pivot;
  }
  const double norm = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
  // The skew part, however small, still tells the sense of the rotation.
  const double sense = axis[0] * skew[0] + axis[1] * skew[1] + axis[2] * skew[2] < 0.0 ? -1.0 : 1.0;
  const double scale = sense * angle / norm;
  return { axis[0] * scale, axis[1] * scale, axis[2] * scale };
}
}  // namespace kestrel_robot_sim
