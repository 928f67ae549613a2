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
Transform dhTransform(const DhParameters& p, double theta)
{
  const double ct = std::cos(theta), st = std::sin(theta);
  const double ca = std::cos(p.alpha), sa = std::sin(p.alpha);
  return { { { ct, -st * ca, st * sa, p.a * ct },
             { st, ct * ca, -ct * sa, p.a * st },
             { 0.0, sa, ca, p.d },
             { 0.0, 0.0, 0.0, 1.0 } } };
}
}  // namespace

Vector6 tcpPose(const Joints& q)
{
  Transform t{ { { 1, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 1, 0 }, { 0, 0, 0, 1 } } };
  for (size_t i = 0; i < kJointCount; ++i)
  {
    t = multiply(t, dhTransform(kDhParameters[i], q[i]));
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
  const double cos_angle = std::clamp((r[0][0] + r[1][1] + r[2][2] - 1.0) / 2.0, -1.0, 1.0);
  const double angle = std::acos(cos_angle);
  // Twice the sine of the angle times the axis.
  const std::array<double, 3> skew = { r[2][1] - r[1][2], r[0][2] - r[2][0], r[1][0] - r[0][1] };
  if (angle < 1e-9)
  {
    return { skew[0] / 2, skew[1] / 2, skew[2] / 2 };
  }
  if (angle < kPi - 1e-6)
  {
    const double scale = angle / (2.0 * std::sin(angle));
    return { skew[0] * scale, skew[1] * scale, skew[2] * scale };
  }
  // Near pi the skew part vanishes; the symmetric part R + I = 2 axis axis^T holds the axis.
  size_t i = 0;
  for (size_t k = 1; k < 3; ++k)
  {
    i = r[k][k] > r[i][i] ? k : i;
  }
  std::array<double, 3> axis{};
  axis[i] = std::sqrt(std::max(0.0, (r[i][i] + 1.0) / 2.0));
  for (size_t k = 0; k < 3; ++k)
  {
    if (k != i)
    {
      axis[k] = (r[i][k] + r[k][i]) / (4.0 * axis[i]);
    }
  }
  const double norm = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
  // The skew part, tiny as it is, still tells the sense of the rotation.
  const double sense = axis[0] * skew[0] + axis[1] * skew[1] + axis[2] * skew[2] < 0 ? -1.0 : 1.0;
  return { sense * axis[0] * angle / norm, sense * axis[1] * angle / norm, sense * axis[2] * angle / norm };
}
}  // namespace kestrel_robot_sim
