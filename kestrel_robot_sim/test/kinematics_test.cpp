/*
 * Checks the tool pose computed from joint angles, and the conversion from rotation matrix to
 * rotation vector, against references that do not use the same code. Positions are compared number
 * by number. Orientations are turned back into matrices first, because a half turn has two equally
 * valid rotation vectors.
 */
#include <kestrel_robot_sim/kinematics.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace kestrel_robot_sim;

namespace
{
/// The rotation matrix of a rotation vector (Rodrigues), written independently of the code under test.
Rotation matrixOf(const std::array<double, 3>& v)
{
  // The vector's length is the angle and its direction is the axis.
  const double angle = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  Rotation r{ { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } } };
  // A zero vector has no axis, and dividing by its length would fill the matrix with NaN, so no
  // rotation is answered with the identity.
  if (angle == 0.0)
  {
    return r;
  }
  const double x = v[0] / angle, y = v[1] / angle, z = v[2] / angle;
  const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
  return { { { t * x * x + c, t * x * y - s * z, t * x * z + s * y },
             { t * x * y + s * z, t * y * y + c, t * y * z - s * x },
             { t * x * z - s * y, t * y * z + s * x, t * z * z + c } } };
}

void expectSameRotation(const Rotation& expected, const Rotation& actual)
{
  for (size_t i = 0; i < 3; ++i)
  {
    for (size_t j = 0; j < 3; ++j)
    {
      EXPECT_NEAR(expected[i][j], actual[i][j], 1e-9) << "element " << i << "," << j;
    }
  }
}

// A pose holds the position in elements 0 to 2 and the rotation vector in elements 3 to 5.
std::array<double, 3> rotationPart(const Vector6& pose)
{
  return { pose[3], pose[4], pose[5] };
}
}  // namespace

TEST(Kinematics, PosesWorkedOutByHand)
{
  struct Case
  {
    Joints q;
    std::array<double, 3> position;
    Rotation rotation;
  };
  // The cases can be checked against each other: a +90 deg turn about z maps (x, y) to (-y, x), so
  // the first position (-0.76, -0.21) becomes (0.21, -0.76) in the second.
  const Case cases[] = {
    // Stretched out along -x: the DH lengths add up, the twists leave tool0 turned by +90 deg about x.
    { { 0, 0, 0, 0, 0, 0 }, { -0.76, -0.21, 0.05 }, { { { 1, 0, 0 }, { 0, 0, -1 }, { 0, 1, 0 } } } },
    // The base joint turns all of it by +90 deg about z.
    { { kPi / 2, 0, 0, 0, 0, 0 }, { 0.21, -0.76, 0.05 }, { { { 0, 0, 1 }, { 1, 0, 0 }, { 0, 1, 0 } } } },
    // Elbow folded back by 180 deg: the forearm points back along +x.
    { { 0, 0, kPi, 0, 0, 0 }, { -0.04, -0.21, 0.25 }, { { { -1, 0, 0 }, { 0, 0, -1 }, { 0, -1, 0 } } } },
  };
  for (const Case& c : cases)
  {
    const Vector6 pose = tcpPose(nominalCalibration(), c.q);
    for (size_t i = 0; i < 3; ++i)
    {
      EXPECT_NEAR(c.position[i], pose[i], 1e-12) << "q0=" << c.q[0] << " q2=" << c.q[2] << " axis " << i;
    }
    // The third case is a half turn, its matrix having trace -1, so comparing vectors could fail
    // on the sign alone.
    expectSameRotation(c.rotation, matrixOf(rotationPart(pose)));
  }
}

TEST(Kinematics, BaseJointTurnsThePoseAboutZAndTheLastJointKeepsThePosition)
{
  const Joints q = kDefaultInitialJoints;
  const Vector6 reference = tcpPose(nominalCalibration(), q);
  for (const double turn : { -2.5, -0.3, 0.7, 3.0 })
  {
    Joints turned = q;
    turned[0] += turn;
    const Vector6 pose = tcpPose(nominalCalibration(), turned);
    // This is the plane rotation of the reference point by the added angle; the height must not
    // change.
    EXPECT_NEAR(std::cos(turn) * reference[0] - std::sin(turn) * reference[1], pose[0], 1e-12) << turn;
    EXPECT_NEAR(std::sin(turn) * reference[0] + std::cos(turn) * reference[1], pose[1], 1e-12) << turn;
    EXPECT_NEAR(reference[2], pose[2], 1e-12) << turn;

    Joints wrist = q;
    // The last joint turns the tool about an axis through the tool point, so the orientation
    // changes and the position does not.
    wrist[5] += turn;
    const Vector6 wrist_pose = tcpPose(nominalCalibration(), wrist);
    for (size_t i = 0; i < 3; ++i)
    {
      EXPECT_NEAR(reference[i], wrist_pose[i], 1e-12) << turn;
    }
  }
}

TEST(Kinematics, RotationVectorRoundTripsAtEveryAngle)
{
  // Axes need unit length, or the norm checked below would not equal the angle.
  const double s = 1 / std::sqrt(3.0);
  const std::array<double, 3> axes[] = { { 1, 0, 0 }, { 0, -1, 0 }, { 0, 0, 1 }, { s, s, s }, { -s, s, -s }, { 0.6, 0, -0.8 } };
  for (const auto& axis : axes)
  {
    // The angles crowd towards 0 and pi, where the sine goes to zero and the axis is hardest to
    // recover from the matrix.
    for (const double angle : { 0.0, 1e-10, 1e-4, 0.5, kPi / 2, 3.0, kPi - 1e-5, kPi - 1e-7, kPi })
    {
      const std::array<double, 3> v = { axis[0] * angle, axis[1] * angle, axis[2] * angle };
      const auto back = rotationVector(matrixOf(v));
      expectSameRotation(matrixOf(v), matrixOf(back));
      const double norm = std::sqrt(back[0] * back[0] + back[1] * back[1] + back[2] * back[2]);
      EXPECT_NEAR(angle, norm, 1e-9) << "angle " << angle;
      // At pi, v and -v are the same rotation. The bound lets pi - 1e-5 through to the component
      // check, while pi - 1e-7 and pi are judged by matrix and norm alone.
      if (angle < kPi - 1e-6)
      {
        // Below pi the vector is unique.
        for (size_t i = 0; i < 3; ++i)
        {
          EXPECT_NEAR(v[i], back[i], 1e-9) << "angle " << angle << " component " << i;
        }
      }
    }
  }
}
