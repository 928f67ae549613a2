#ifndef KESTREL_RTDE_DRIVER_KESTREL_CALIBRATION_CHECK_H
#define KESTREL_RTDE_DRIVER_KESTREL_CALIBRATION_CHECK_H

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace kestrel_driver
{
/// How the robot's calibration compares with the one that the description was made for.
enum class CalibrationMatch : uint8_t
{
  NOT_CHECKED,  ///< the robot's checksum has not been read yet
  NOT_GIVEN,    ///< no expected checksum ("kinematics/hash" empty): the description may not match the robot
  MATCHES,      ///< the robot reports the expected checksum
  DIFFERS       ///< the robot reports another checksum: poses planned on the description are off
};

/// The command that writes a kinematics file matching the robot at robot_ip to file.
std::string calibrationCommand(const std::string& robot_ip, const std::string& file);

/// Compares the calibration checksum that the robot reports with the expected one, each time it is read (at
/// start and on every reconnection), and logs the outcome once per reading: ERROR naming both checksums and the
/// command that writes a matching kinematics file when they differ, INFO otherwise. The arm is not unsafe with
/// another calibration, only inaccurate, so nothing stops.
class CalibrationCheck
{
public:
  /// expected may be empty. Not real-time safe.
  CalibrationCheck(std::string expected, std::string robot_ip);

  /// Compares robot_checksum with the expected one and logs the outcome. Not real-time safe.
  void check(const std::string& robot_checksum);
  /// The outcome of the last reading. Real-time safe.
  CalibrationMatch outcome() const;
  /// The checksum that the robot reported at the last reading; empty before. Not real-time safe.
  std::string robotChecksum() const;
  /// The checksum expected ("kinematics/hash"). Real-time safe.
  const std::string& expected() const
  {
    return expected_;
  }

private:
  const std::string expected_;
  const std::string robot_ip_;
  std::atomic<CalibrationMatch> outcome_;
  mutable std::mutex mutex_;
  std::string robot_checksum_;
};
}  // namespace kestrel_driver

#endif
