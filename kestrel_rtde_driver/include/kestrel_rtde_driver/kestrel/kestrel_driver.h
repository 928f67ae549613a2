#ifndef KESTREL_RTDE_DRIVER_KESTREL_KESTREL_DRIVER_H
#define KESTREL_RTDE_DRIVER_KESTREL_KESTREL_DRIVER_H

#include <kestrel_rtde_driver/exceptions.h>
#include <kestrel_rtde_driver/kestrel/driver_statistics.h>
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
  /// driver sends the program again. Not real-time safe: reads files, connects and waits for the robot.
  KestrelDriver(const std::string& robot_ip, const std::string& script_file, const std::string& output_recipe_file,
                const std::string& input_recipe_file, std::function<void(bool)> handle_program_state,
                std::unique_ptr<ToolCommSetup> tool_comm_setup, const std::string& calibration_checksum = "",
                std::vector<rtde_interface::RequiredField> required_outputs = {});
  /// Ends the control program when it runs, closes every channel and joins the library's threads. Not real-time
  /// safe.
  virtual ~KestrelDriver();

  KestrelDriver(const KestrelDriver&) = delete;
  KestrelDriver& operator=(const KestrelDriver&) = delete;

  /// The RTDE output rate in Hz. Real-time safe.
  uint32_t getControlFrequency() const
  {
    return control_frequency_;
  }

  /// Waits for the next sample and returns the newest; null after a time-out of a few periods or while the
  /// connection is down. The package is the same for every call (the output recipe's fields in their order,
  /// so an index found once holds) and valid until the next. Throws RecipeMismatch when a reconnection found
  /// the robot's recipe unusable. Real-time safe: allocates nothing and waits only for the robot's sample.
  virtual const rtde_interface::DataPackage* getDataPackage();

  /// Sends joint position targets; false when no control program is connected or a target does not fit a
  /// command frame (fitsCommandFrame): then nothing is sent. Real-time safe: allocates nothing; the channel's
  /// lock is priority-inheriting and held only for the send.
  virtual bool writeJointCommand(const vector6d_t& values);
  /// Sends a keep-alive; false when no control program is connected. Real-time safe, as writeJointCommand.
  virtual bool writeKeepalive();
  /// Control went back to the robot: until a program connects again, a reconnection does not send it again.
  /// Real-time safe.
  virtual void handBackControl();

  /// Sends script text to the robot; true when all of it was delivered. Not real-time safe: connects and blocks
  /// on the robot's script port.
  virtual bool sendScript(const std::string& program);

  /// The writer of RTDE inputs. Real-time safe (its operations are not: see RTDEWriter).
  virtual rtde_interface::RTDEWriter& getRTDEWriter();

  /// Samples that arrived but were overtaken by a newer one before getDataPackage took them. Real-time safe.
  virtual uint64_t getSkippedSamples() const;

  /// How the control program's connection last ended; within the program-state callback's false, that end.
  /// Real-time safe.
  virtual ProgramStop getProgramStop() const;
  /// True when the RTDE connection is down and an attempt to bring it back has failed: the robot is gone.
  /// Real-time safe.
  virtual bool isRobotUnreachable() const;
  /// The connections' counts and state, for diagnostics. Real-time safe.
  virtual DriverStatistics getStatistics() const;

protected:
  /// For stand-ins that override every operation: no connection, nothing behind the operations of this class.
  explicit KestrelDriver(uint32_t control_frequency);

private:
  class Impl;
  std::unique_ptr<Impl> impl_;
  uint32_t control_frequency_;
};
}  // namespace kestrel_driver

#endif
