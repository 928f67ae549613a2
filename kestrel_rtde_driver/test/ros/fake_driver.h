#ifndef KESTREL_RTDE_DRIVER_TEST_ROS_FAKE_DRIVER_H
#define KESTREL_RTDE_DRIVER_TEST_ROS_FAKE_DRIVER_H

#include <kestrel_rtde_driver/kestrel/joint_command_range.h>
#include <kestrel_rtde_driver/kestrel/robot_driver.h>
#include <kestrel_rtde_driver/ros/driver_factory.h>
#include <kestrel_rtde_driver/rtde/rtde_writer_impl.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrel_driver
{
/// What a FakeDriver serves and what it records of the node's requests.
struct DriverScript
{
  /// Served, in order, by getDataPackage; an empty queue or an empty entry serves "no sample".
  std::deque<std::unique_ptr<rtde_interface::DataPackage>> samples;
  /// The sample that getDataPackage served last, valid until its next call as the driver's is.
  std::unique_ptr<rtde_interface::DataPackage> served;
  /// Runs inside the factory, after the settings are recorded and before a driver is built; may throw.
  std::function<void()> on_construction;
  /// The result of every send, script and writer operation.
  bool send_result = true;
  /// What getControlFrequency reports.
  uint32_t control_frequency = 500;
  /// What getProgramStop and isRobotUnreachable report.
  ProgramStop program_stop = ProgramStop::NONE;
  bool robot_unreachable = false;
  /// What getStatistics reports; set before the node starts, since its diagnostics read it on their own thread.
  DriverStatistics statistics;
  /// What getCalibrationMatch and getRobotCalibrationChecksum report.
  CalibrationMatch calibration_match = CalibrationMatch::NOT_GIVEN;
  std::string robot_calibration_checksum = "0123456789abcdef";

  /// The settings that the factory received last (the tool settings null when none).
  DriverSettings settings;
  /// Number of factory calls.
  int constructions = 0;

  /// Cyclic commands, counted without allocating so that benchmarks can use the stand-in; a joint command that
  /// does not fit a frame is refused, as by the library, and not counted.
  uint64_t keepalives = 0;
  uint64_t joint_commands = 0;
  vector6d_t last_joint_command{};
  /// Velocity commands sent, and the last one; one beyond the joint speed limit is refused, as by the library, and
  /// not counted.
  uint64_t velocity_commands = 0;
  vector6d_t last_velocity_command{};

  /// Every script and writer operation with its arguments, e.g. "sendToolDigitalOutput 1 true".
  std::vector<std::string> sends;
};

/// A stand-in of the driver library for tests and benchmarks: serves the script's samples cycle by cycle (which a
/// robot cannot: missing and mistyped fields, any runtime-state sequence) and records what the node asks of the
/// robot. Allocates nothing in the cyclic operations.
class FakeDriver : public RobotDriver
{
public:
  explicit FakeDriver(DriverScript& script);

  uint32_t getControlFrequency() const override;
  const rtde_interface::DataPackage* getDataPackage() override;
  bool writeJointCommand(const vector6d_t& values) override;
  bool writeJointVelocities(const vector6d_t& values) override;
  bool writeKeepalive() override;
  void handBackControl() override;
  bool sendScript(const std::string& program) override;
  rtde_interface::RTDEWriter& getRTDEWriter() override;
  uint64_t getSkippedSamples() const override;
  ProgramStop getProgramStop() const override;
  bool isRobotUnreachable() const override;
  DriverStatistics getStatistics() const override;
  CalibrationMatch getCalibrationMatch() const override;
  std::string getRobotCalibrationChecksum() const override;

private:
  /// A writer that records every operation instead of sending it.
  class Writer : public rtde_interface::RTDEWriter
  {
  public:
    explicit Writer(DriverScript& script);
    bool sendSpeedSlider(double speed_slider_fraction) override;
    bool sendStandardDigitalOutput(uint8_t output_pin, bool value) override;
    bool sendConfigurableDigitalOutput(uint8_t output_pin, bool value) override;
    bool sendToolDigitalOutput(uint8_t output_pin, bool value) override;
    bool sendStandardAnalogOuput(uint8_t output_pin, double value) override;

  private:
    /// The base's sending side: never attached, never used.
    static rtde_interface::RTDEWriter::Impl& unused();
    DriverScript& script_;
  };

  DriverScript& script_;
  Writer writer_;
};

/// Records its settings in script, runs script.on_construction, then builds a FakeDriver on script.
DriverFactory fakeDriverFactory(DriverScript& script);

/// A sample holding every field that the node reads, each of the type that the robot sends, except `without`.
/// Robot at rest, playing, speed slider and speed scaling 1.
std::unique_ptr<rtde_interface::DataPackage> fullSample(const std::string& without = "");
}  // namespace kestrel_driver

#endif
