/*
 * Tells whether a controller claims joints for position or velocity commands, going by the
 * interface names of its claimed resources.
 */
#include <kestrel_rtde_driver/ros/command_mode.h>

namespace kestrel_driver
{
namespace
{
// The interface types that the controller manager reports for the joint commands.
const char* const kPositionInterfaces[] = { "kestrel_controllers::ScaledPositionJointInterface",
                                            "hardware_interface::PositionJointInterface" };
const char* const kVelocityInterfaces[] = { "kestrel_controllers::ScaledVelocityJointInterface",
                                            "hardware_interface::VelocityJointInterface" };

// Takes the array by reference to exactly two names, so a list with a third name does not compile
// until this comparison is extended.
bool isOneOf(const std::string& name, const char* const (&names)[2])
{
  return name == names[0] || name == names[1];
}
}  // namespace

bool claimsCommandMode(const hardware_interface::ControllerInfo& controller, const CommandMode mode)
{
  for (const auto& resource : controller.claimed_resources)
  {
    // One matching resource is enough; a mode other than these two, or a controller that claims
    // nothing, gives false.
    if ((mode == CommandMode::POSITION && isOneOf(resource.hardware_interface, kPositionInterfaces)) ||
        (mode == CommandMode::VELOCITY && isOneOf(resource.hardware_interface, kVelocityInterfaces)))
    {
      return true;
    }
  }
  return false;
}
}  // namespace kestrel_driver
