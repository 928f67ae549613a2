#ifndef KESTREL_RTDE_DRIVER_KESTREL_KESTREL_DRIVER_H
#define KESTREL_RTDE_DRIVER_KESTREL_KESTREL_DRIVER_H

#include <kestrel_rtde_driver/exceptions.h>
#include <kestrel_rtde_driver/kestrel/joint_command_range.h>
#include <kestrel_rtde_driver/kestrel/program_stop.h>
#include <kestrel_rtde_driver/kestrel/tool_communication.h>
#include <kestrel_rtde_driver/rtde/data_package.h>
#include <kestrel_rtde_driver/rtde/required_field.h>
#include <kestrel_rtde_driver/rtde/rtde_writer.h>
#include <kestrel_rtde_driver/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrel_driver
{
/// The connection to one robot: RTDE samples and inputs, the control program and its command channel.
class KestrelDriver
{
public:
  /// Returns with everything up, or throws KestrelException (VersionMismatch, ToolCommNotAvailable,
  /// RecipeMismatch, comm::WaitInterrupted) saying what failed. handle_program_state gets true when the control
  /// program connects and false when it goes; it is called from a library thread and never after the
  /// destructor has returned. required_outputs are the output fields that the caller reads from every sample:
  /// the robot's answer to the output recipe must declare each of them with its type, at start and on every
  /// reconnection. When the robot comes back after a lost connection while the control program ran, the
  /// driver sends the program again.
  KestrelDriver(const std::string& robot_ip, const std::string& script_file, const std::string& output_recipe_file,
                const std::string& input_recipe_file, std::function<void(bool)> handle_program_state,
                std::unique_ptr<ToolCommSetup> tool_comm_setup, const std::string& calibration_checksum = "",
                std::vector<rtde_interface::RequiredField> required_outputs = {});
  /// Ends the control program when it runs, closes every channel and joins the library's threads.
  ~KestrelDriver();

  KestrelDriver(const KestrelDriver&) = delete;
  KestrelDriver& operator=(const KestrelDriver&) = delete;

  /// The RTDE output rate in Hz.
  uint32_t getControlFrequency() const
  {
    return control_frequency_;
  }

  /// Waits for the next sample and returns the newest; null after a time-out of a few periods or while the
  /// connection is down. The package is the same for every call (the output recipe's fields in their order,
  /// so an index found once holds) and valid until the next. Throws RecipeMismatch when a reconnection found
  /// the robot's recipe unusable.
  const rtde_interface::DataPackage* getDataPackage();

  /// Sends joint position targets; false when no control program is connected or a target does not fit a
  /// command frame (fitsCommandFrame): then nothing is sent.
  bool writeJointCommand(const vector6d_t& values);
  /// Sends a keep-alive; false when no control program is connected.
  bool writeKeepalive();
  /// Control went back to the robot: until a program connects again, a reconnection does not send it again.
  void handBackControl();

  /// Sends script text to the robot; true when all of it was delivered.
  bool sendScript(const std::string& program);

  /// The writer of RTDE inputs.
  rtde_interface::RTDEWriter& getRTDEWriter();

  /// Samples that arrived but were overtaken by a newer one before getDataPackage took them.
  uint64_t getSkippedSamples() const;

  /// How the control program's connection last ended; within the program-state callback's false, that end.
  ProgramStop getProgramStop() const;
  /// True when the RTDE connection is down and an attempt to bring it back has failed: the robot is gone.
  bool isRobotUnreachable() const;

private:
  class Impl;
  std::unique_ptr<Impl> impl_;
  uint32_t control_frequency_;
};
}  // namespace kestrel_driver

#endif
