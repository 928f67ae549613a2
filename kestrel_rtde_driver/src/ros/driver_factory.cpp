/*
 * Builds the KestrelDriver from one DriverArguments, the default way for HardwareInterface to get
 * its driver. Taking the arguments by value lets the callback, tool setup and required outputs be
 * moved on.
 */
#include <kestrel_rtde_driver/ros/driver_factory.h>

#include <utility>

namespace kestrel_driver
{
std::unique_ptr<KestrelDriver> connectDriver(DriverArguments arguments)
{
  return std::make_unique<KestrelDriver>(arguments.robot_ip, arguments.script_file, arguments.output_recipe_file,
                                         arguments.input_recipe_file, std::move(arguments.handle_program_state),
                                         std::move(arguments.tool_comm_setup), arguments.calibration_checksum,
                                         std::move(arguments.required_outputs));
}
}  // namespace kestrel_driver
