#ifndef KESTREL_RTDE_DRIVER_KESTREL_DRIVER_SETTINGS_H
#define KESTREL_RTDE_DRIVER_KESTREL_DRIVER_SETTINGS_H

#include <kestrel_rtde_driver/kestrel/tool_communication.h>
#include <kestrel_rtde_driver/rtde/required_field.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrel_driver
{
/// Everything that a KestrelDriver is built from, handed over whole: a new setting is a member here, read where
/// the parameters are read and used where the driver needs it.
struct DriverSettings
{
  std::string robot_ip;                            ///< host name or IPv4 address of the robot
  std::string script_file;                         ///< path of the control program's template
  std::string output_recipe_file;                  ///< path of the RTDE output recipe
  std::string input_recipe_file;                   ///< path of the RTDE input recipe
  std::unique_ptr<ToolCommSetup> tool_comm_setup;  ///< the tool's serial line; null without tool communication
  std::string calibration_checksum;                ///< of the robot that the description was made for; may be empty
  /// Gets true when the control program connects and false when it goes, on a library thread.
  std::function<void(bool)> handle_program_state;
  /// The output fields that the caller reads from every sample, each with the type that it reads it as.
  std::vector<rtde_interface::RequiredField> required_outputs;
};
}  // namespace kestrel_driver

#endif
