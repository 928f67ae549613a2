#ifndef HARDWARE_INTERFACE_CONTROLLER_INFO_H
#define HARDWARE_INTERFACE_CONTROLLER_INFO_H

#include <string>
#include <vector>

#include <hardware_interface/interface_resources.h>

namespace hardware_interface
{
/// What the controller manager tells a robot about a controller.
struct ControllerInfo
{
  /// Name under which the controller was loaded.
  std::string name;
  /// Plug-in type of the controller.
  std::string type;
  /// The resources it claims, per interface.
  std::vector<InterfaceResources> claimed_resources;
};

}  // namespace hardware_interface

#endif  // HARDWARE_INTERFACE_CONTROLLER_INFO_H
