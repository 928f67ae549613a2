#ifndef KESTREL_RTDE_DRIVER_TEST_ROS_SCRIPTED_DRIVER_H
#define KESTREL_RTDE_DRIVER_TEST_ROS_SCRIPTED_DRIVER_H

#include <kestrel_rtde_driver/kestrel/kestrel_driver.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrel_driver
{
/// A stand-in of the driver library for tests and benchmarks: the KestrelDriver and RTDEWriter symbols of the
/// public headers, serving scripted samples and recording what the node asks of the robot. ToolCommSetup is the
/// library's own.
struct DriverScript
{
  /// Served, in order, by getDataPackage; an empty queue or an empty entry serves "no sample".
  std::deque<std::unique_ptr<rtde_interface::DataPackage>> samples;
  /// The sample that getDataPackage served last, valid until its next call as the driver's is.
  std::unique_ptr<rtde_interface::DataPackage> served;
  /// Runs inside the KestrelDriver constructor, after the arguments are recorded; may throw.
  std::function<void()> on_construction;
  /// The result of every send, script and writer operation.
  bool send_result = true;
  /// What getControlFrequency reports.
  uint32_t control_frequency = 500;
  /// What getProgramStop and isRobotUnreachable report.
  ProgramStop program_stop = ProgramStop::NONE;
  bool robot_unreachable = false;

  /// The constructor's arguments, as the last KestrelDriver received them.
  std::string robot_ip, script_file, output_recipe_file, input_recipe_file, calibration_checksum;
  /// The output fields and types that the last KestrelDriver was told the node reads.
  std::vector<rtde_interface::RequiredField> required_outputs;
  /// The tool settings that the last KestrelDriver received (null when none).
  std::unique_ptr<ToolCommSetup> tool_comm_setup;
  /// Number of KestrelDriver objects built.
  int constructions = 0;

  /// Cyclic commands, counted without allocating so that benchmarks can use the stand-in; a joint command that
  /// does not fit a frame is refused, as by the library, and not counted.
  uint64_t keepalives = 0;
  uint64_t joint_commands = 0;
  vector6d_t last_joint_command{};

  /// Every script and writer operation with its arguments, e.g. "sendToolDigitalOutput 1 true".
  std::vector<std::string> sends;
};

/// The process's one script; tests reset it by assigning a fresh DriverScript.
DriverScript& driverScript();

/// A sample holding every field that the node reads, each of the type that the robot sends, except `without`.
/// Robot at rest, playing, speed slider and speed scaling 1.
std::unique_ptr<rtde_interface::DataPackage> fullSample(const std::string& without = "");
}  // namespace kestrel_driver

#endif
