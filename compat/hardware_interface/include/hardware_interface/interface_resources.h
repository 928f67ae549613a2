#ifndef HARDWARE_INTERFACE_INTERFACE_RESOURCES_H
#define HARDWARE_INTERFACE_INTERFACE_RESOURCES_H

#include <set>
#include <string>

namespace hardware_interface
{
/// The resources that a controller claims through one hardware interface.
struct InterfaceResources
{
  InterfaceResources() = default;

  /// Names the interface type and its claimed resources.
  InterfaceResources(const std::string& hw_iface, const std::set<std::string>& claimed)
    : hardware_interface(hw_iface), resources(claimed)
  {
  }

  /// Type name of the interface.
  std::string hardware_interface;
  /// Names of the claimed resources.
  std::set<std::string> resources;
};

}  // namespace hardware_interface

#endif  // HARDWARE_INTERFACE_INTERFACE_RESOURCES_H
