/*
 * Checks the calibration seeded from a serial number, the checksum over a calibration, the tool
 * pose computed from it and the reader of kinematics files. Most expectations are relations to the
 * nominal calibration, such as a zero offset equalling a turned joint; one checksum is a fixed
 * literal. The file tests write a text to a temporary file, and the refused ones are made by
 * editing the single good text.
 */
#include <kestrel_robot_sim/calibration.h>
#include <kestrel_robot_sim/kinematics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

using namespace kestrel_robot_sim;

namespace
{
/// A kinematics file of this text, removed at the end of the test.
class KinematicsFile
{
public:
  // The name of the running test is part of the path, so tests running side by side write
  // different files. Two objects within one test would share a path, so one must be gone before
  // the next is made. The temporary stream closes at the end of its statement, so the text is
  // written out before anyone opens the path.
  explicit KinematicsFile(const std::string& text)
    : path_(std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/kestrel_calibration_test_" +
            std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".yaml")
  {
    std::ofstream(path_) << text;
  }
  ~KinematicsFile()
  {
    std::remove(path_.c_str());
  }
  const std::string& path() const
  {
    return path_;
  }

private:
  std::string path_;
};

// The refused cases below search this text for the d line, 0.151 and -0.001. If one of them were
// no longer found, std::string::replace would throw std::out_of_range instead of making the case.
const char* const kFile = "# the robot's own kinematics\n"
                          "kinematics:\n"
                          "  hash: 0123456789abcdef\n"
                          "  d: [0.151, 0.0, 0.0, 0.12, 0.1, 0.09]\n"
                          "  a: [0.0, -0.4, -0.3605, 0.0, 0.0, 0.0]  # joint 3 a little longer\n"
                          "  alpha: [1.5707963267948966, 0, 0, 1.5707963267948966, -1.5707963267948966, 0]\n"
                          "  theta_offset: [0.002, 0, 0, 0, 0, -0.001]\n";
}  // namespace

TEST(Calibration, SerialNumberSeedsDeviationsWithinTheirBoundsAndTheSameEachTime)
{
  const Calibration nominal = nominalCalibration();
  // The list includes both ends of the 64-bit range, 0 and 18446744073709551615.
  for (const uint64_t serial : { 0ULL, 1ULL, 20240617ULL, 18446744073709551615ULL })
  {
    const Calibration calibration = seededCalibration(serial);
    EXPECT_EQ(calibrationChecksum(calibration), calibrationChecksum(seededCalibration(serial))) << serial;
    EXPECT_NE(calibrationChecksum(nominal), calibrationChecksum(calibration)) << serial;
    double largest_length = 0.0, largest_zero = 0.0;
    for (size_t i = 0; i < kJointCount; ++i)
    {
      // Exact equality: seeding leaves the twist angles alone and varies just lengths and zero
      // offsets.
      EXPECT_EQ(nominal[i].alpha, calibration[i].alpha);
      for (const double deviation : { calibration[i].d - nominal[i].d, calibration[i].a - nominal[i].a })
      {
        EXPECT_LE(std::abs(deviation), kLengthDeviation) << serial << " joint " << i;
        largest_length = std::max(largest_length, std::abs(deviation));
      }
      // Compared with 0 and not with the nominal value, which takes the nominal offsets to be 0.
      EXPECT_LE(std::abs(calibration[i].theta_offset), kZeroDeviation) << serial << " joint " << i;
      largest_zero = std::max(largest_zero, std::abs(calibration[i].theta_offset));
    }
    // Twelve lengths and six zeros all near 0 would be no calibration worth the name.
    EXPECT_GT(largest_length, kLengthDeviation / 4) << serial;
    EXPECT_GT(largest_zero, kZeroDeviation / 10) << serial;
  }
  EXPECT_NE(calibrationChecksum(seededCalibration(1)), calibrationChecksum(seededCalibration(2)));
}

TEST(Calibration, ChecksumIsFnv1aOverTheBigEndianValues)
{
  // Worked out independently (Python: struct.pack('>24d', ...) through FNV-1a 64).
  EXPECT_EQ("fb37086635de2634", calibrationChecksum(nominalCalibration()));
  Calibration changed = nominalCalibration();
  // The smallest of changes in the last joint has to show, so the checksum must cover the full
  // precision of the values up to the end of the table.
  changed[5].theta_offset = 1e-12;
  EXPECT_NE(calibrationChecksum(nominalCalibration()), calibrationChecksum(changed));
}

TEST(Calibration, TcpPoseFollowsTheCalibratedModel)
{
  const Joints q = { 0.3, -1.2, 1.4, -0.5, -1.1, 0.8 };
  const Vector6 nominal = tcpPose(nominalCalibration(), q);

  // A zero offset of a joint is that joint turned by as much.
  Calibration offset = nominalCalibration();
  offset[2].theta_offset = 0.002;
  Joints turned = q;
  turned[2] += 0.002;
  const Vector6 expected = tcpPose(nominalCalibration(), turned);
  const Vector6 pose = tcpPose(offset, q);
  for (size_t i = 0; i < 6; ++i)
  {
    EXPECT_NEAR(expected[i], pose[i], 1e-12) << i;
  }

  // d of the first joint lifts the whole arm.
  Calibration raised = nominalCalibration();
  raised[0].d += 0.002;
  const Vector6 lifted = tcpPose(raised, q);
  // The first joint turns about the vertical axis and its d runs along that axis, so x and y stay
  // as they were and z grows by the same 0.002.
  EXPECT_NEAR(nominal[0], lifted[0], 1e-12);
  EXPECT_NEAR(nominal[1], lifted[1], 1e-12);
  EXPECT_NEAR(nominal[2] + 0.002, lifted[2], 1e-12);
}

TEST(Calibration, KinematicsFileIsRead)
{
  const KinematicsFile file(kFile);
  const Calibration calibration = readCalibrationFile(file.path());
  // Exact comparison works because the decimal text and the literal here parse to the same double.
  // The value -0.3605 also shows that a comment behind a list is ignored.
  EXPECT_EQ(0.151, calibration[0].d);
  EXPECT_EQ(-0.3605, calibration[2].a);
  EXPECT_EQ(-1.5707963267948966, calibration[4].alpha);
  EXPECT_EQ(0.002, calibration[0].theta_offset);
  EXPECT_EQ(-0.001, calibration[5].theta_offset);
}

TEST(Calibration, BadKinematicsFilesAreRefusedNamingTheFault)
{
  const std::string d = "  d: [0.151, 0.0, 0.0, 0.12, 0.1, 0.09]\n";
  // Each case pairs a faulty text with a part of the message it must cause. The appended d lines
  // are second ones as well, yet the message about six numbers is expected, so the numbers are
  // checked before the repetition.
  const std::pair<std::string, std::string> cases[] = {
    { std::string(kFile).replace(std::string(kFile).find(d), d.size(), ""), "has no d" },
    { std::string(kFile) + "  a: [0, 0, 0, 0, 0, 0]\n", "a given twice" },
    { std::string(kFile) + "  d: [0, 0, 0, 0, 0]\n", "d needs six numbers" },
    { std::string(kFile) + "  d: [0, 0, x, 0, 0, 0]\n", "d needs six numbers" },
    { std::string(kFile) + "  d: 0.1\n", "d needs six numbers" },
    { std::string(kFile).replace(std::string(kFile).find("0.151"), 5, "2.5"), "d of joint 1 lies outside" },
    { std::string(kFile).replace(std::string(kFile).find("-0.001"), 6, "4"), "theta_offset of joint 6 lies outside" },
  };
  for (const auto& c : cases)
  {
    const KinematicsFile file(c.first);
    // Caught by hand because the message is examined too: it must name both the fault and the
    // file. An exception of another type leaves the loop and fails the test.
    try
    {
      readCalibrationFile(file.path());
      ADD_FAILURE() << "accepted: " << c.first;
    }
    catch (const std::invalid_argument& e)
    {
      EXPECT_NE(std::string::npos, std::string(e.what()).find(c.second)) << e.what();
      EXPECT_NE(std::string::npos, std::string(e.what()).find(file.path())) << e.what();
    }
  }
  EXPECT_THROW(readCalibrationFile("/nonexistent/kinematics.yaml"), std::invalid_argument);
}
