#ifndef KESTREL_RTDE_DRIVER_KESTREL_ROBOT_DRIVER_H
#define KESTREL_RTDE_DRIVER_KESTREL_ROBOT_DRIVER_H

#include <kestrel_rtde_driver/kestrel/driver_statistics.h>
#include <kestrel_rtde_driver/kestrel/calibration_check.h>
#include <kestrel_rtde_driver/kestrel/program_stop.h>
#include <kestrel_rtde_driver/rtde/data_package.h>
#include <kestrel_rtde_driver/rtde/rtde_writer.h>
#include <kestrel_rtde_driver/types.h>

#include <cstdint>
#include <string>

namespace kestrel_driver
{
/// What the hardware interface asks of the connection to one robot. KestrelDriver is the connection; tests put a
/// stand-in of their own in its place.
class RobotDriver
{
public:
  virtual ~RobotDriver() = default;

  /// The RTDE output rate in Hz. Real-time safe.
  virtual uint32_t getControlFrequency() const = 0;

  /// Waits for the next sample and returns the newest; null after a time-out of a few periods or while the
  /// connection is down. The package is the same for every call (the output recipe's fields in their order,
  /// so an index found once holds) and valid until the next. Throws RecipeMismatch when a reconnection found
  /// the robot's recipe unusable. Real-time safe: allocates nothing and waits only for the robot's sample.
  virtual const rtde_interface::DataPackage* getDataPackage() = 0;

  /// Sends joint position targets; false when no control program is connected or a target does not fit a
  /// command frame (fitsCommandFrame): then nothing is sent. Real-time safe: allocates nothing; the channel's
  /// lock is priority-inheriting and held only for the send.
  virtual bool writeJointCommand(const vector6d_t& values) = 0;
  /// Sends joint velocities (rad/s) for the robot to follow; false when no control program is connected or a
  /// velocity is not finite or beyond the joint speed limit (withinJointSpeedLimit): then nothing is sent. Real-time
  /// safe, as writeJointCommand.
  virtual bool writeJointVelocities(const vector6d_t& values) = 0;
  /// Sends a keep-alive; false when no control program is connected. Real-time safe, as writeJointCommand.
  virtual bool writeKeepalive() = 0;
  /// Control went back to the robot: until a program connects again, a reconnection does not send it again.
  /// Real-time safe.
  virtual void handBackControl() = 0;

  /// Sends script text to the robot; true when all of it was delivered. Not real-time safe: connects and blocks
  /// on the robot's script port.
  virtual bool sendScript(const std::string& program) = 0;

  /// The writer of RTDE inputs. Real-time safe (its operations are not: see RTDEWriter).
  virtual rtde_interface::RTDEWriter& getRTDEWriter() = 0;

  /// Samples that arrived but were overtaken by a newer one before getDataPackage took them. Real-time safe.
  virtual uint64_t getSkippedSamples() const = 0;

  /// How the control program's connection last ended; within the program-state callback's false, that end.
  /// Real-time safe.
  virtual ProgramStop getProgramStop() const = 0;
  /// True when the RTDE connection is down and an attempt to bring it back has failed: the robot is gone.
  /// Real-time safe.
  virtual bool isRobotUnreachable() const = 0;
  /// The connections' counts and state, for diagnostics. Real-time safe.
  virtual DriverStatistics getStatistics() const = 0;
  /// How the robot's calibration checksum compared with the expected one ("kinematics/hash") when it was last
  /// read: at start, then on each reconnection. Real-time safe.
  virtual CalibrationMatch getCalibrationMatch() const = 0;
  /// The calibration checksum that the robot reported when it was last read. Not real-time safe.
  virtual std::string getRobotCalibrationChecksum() const = 0;
};
}  // namespace kestrel_driver

#endif
