#ifndef KESTREL_RTDE_DRIVER_KESTREL_KESTREL_DRIVER_H
#define KESTREL_RTDE_DRIVER_KESTREL_KESTREL_DRIVER_H

#include <kestrel_rtde_driver/exceptions.h>
#include <kestrel_rtde_driver/kestrel/driver_settings.h>
#include <kestrel_rtde_driver/kestrel/joint_command_range.h>
#include <kestrel_rtde_driver/kestrel/robot_driver.h>
#include <kestrel_rtde_driver/kestrel/tool_communication.h>
#include <kestrel_rtde_driver/rtde/required_field.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrel_driver
{
/// The connection to one robot: RTDE samples and inputs, the control program and its command channel.
class KestrelDriver : public RobotDriver
{
public:
  /// Returns with everything up, or throws KestrelException (VersionMismatch, ToolCommNotAvailable,
  /// RecipeMismatch, comm::WaitInterrupted) saying what failed. settings.handle_program_state is called from a
  /// library thread and never after the destructor has returned. The robot's answer to the output recipe must
  /// declare each of settings.required_outputs with its type, at start and on every reconnection. When the robot
  /// comes back after a lost connection while the control program ran, the driver sends the program again. The
  /// robot's calibration checksum is read and compared with settings.calibration_checksum at start and on every
  /// reconnection (CalibrationCheck logs the outcome); a mismatch stops nothing. Not real-time safe: reads files,
  /// connects and waits for the robot.
  explicit KestrelDriver(DriverSettings settings);
  /// The same from the library boundary's argument list. Not real-time safe, as above.
  KestrelDriver(const std::string& robot_ip, const std::string& script_file, const std::string& output_recipe_file,
                const std::string& input_recipe_file, std::function<void(bool)> handle_program_state,
                std::unique_ptr<ToolCommSetup> tool_comm_setup, const std::string& calibration_checksum = "",
                std::vector<rtde_interface::RequiredField> required_outputs = {});
  /// Ends the control program when it runs, closes every channel and joins the library's threads. Not real-time
  /// safe.
  ~KestrelDriver() override;

  KestrelDriver(const KestrelDriver&) = delete;
  KestrelDriver& operator=(const KestrelDriver&) = delete;

  uint32_t getControlFrequency() const override
  {
    return control_frequency_;
  }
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
  class Impl;
  std::unique_ptr<Impl> impl_;
  uint32_t control_frequency_;
};
}  // namespace kestrel_driver

#endif
