#ifndef KESTREL_RTDE_DRIVER_ROS_DRIVER_FACTORY_H
#define KESTREL_RTDE_DRIVER_ROS_DRIVER_FACTORY_H

#include <kestrel_rtde_driver/kestrel/kestrel_driver.h>
#include <kestrel_rtde_driver/kestrel/tool_communication.h>
#include <kestrel_rtde_driver/rtde/required_field.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrel_driver
{
/// What the hardware interface hands to the driver library, as KestrelDriver's constructor takes it.
struct DriverArguments
{
  std::string robot_ip;                                      ///< the robot's address
  std::string script_file;                                   ///< the control program's template
  std::string output_recipe_file;                            ///< the RTDE output recipe
  std::string input_recipe_file;                             ///< the RTDE input recipe
  std::function<void(bool)> handle_program_state;            ///< the program-state callback
  std::unique_ptr<ToolCommSetup> tool_comm_setup;            ///< the tool settings; null without tool communication
  std::string calibration_checksum;                          ///< the kinematics' checksum, may be empty
  std::vector<rtde_interface::RequiredField> required_outputs;  ///< the fields read from every sample
};

/// Builds the driver from its arguments; throws as KestrelDriver's constructor does.
using DriverFactory = std::function<std::unique_ptr<KestrelDriver>(DriverArguments)>;

/// The factory of the real driver: connects to the robot. Not real-time safe: connects and waits for the robot.
std::unique_ptr<KestrelDriver> connectDriver(DriverArguments arguments);
}  // namespace kestrel_driver

#endif
