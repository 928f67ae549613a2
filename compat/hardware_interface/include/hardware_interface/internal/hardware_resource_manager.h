#ifndef HARDWARE_INTERFACE_INTERNAL_HARDWARE_RESOURCE_MANAGER_H
#define HARDWARE_INTERFACE_INTERNAL_HARDWARE_RESOURCE_MANAGER_H

#include <stdexcept>
#include <string>

#include <hardware_interface/hardware_interface.h>
#include <hardware_interface/internal/resource_manager.h>

namespace hardware_interface
{
/// Claim policy of read-only interfaces: handing out a handle claims nothing.
struct DontClaimResources
{
  /// Does nothing.
  static void claim(HardwareInterface* /*hw*/, const std::string& /*name*/)
  {
  }
};

/// Claim policy of command interfaces: handing out a handle claims its resource.
struct ClaimResources
{
  /// Claims name on hw.
  static void claim(HardwareInterface* hw, const std::string& name)
  {
    hw->claim(name);
  }
};

/// An interface that holds handles of one type and hands them out under ClaimPolicy.
template <class ResourceHandle, class ClaimPolicy = DontClaimResources>
class HardwareResourceManager : public HardwareInterface, public ResourceManager<ResourceHandle>
{
public:
  /// A copy of the handle registered under name, claimed as the policy says;
  /// throws HardwareInterfaceException for an unknown name.
  ResourceHandle getHandle(const std::string& name)
  {
    try
    {
      ResourceHandle handle = ResourceManager<ResourceHandle>::getHandle(name);
      ClaimPolicy::claim(this, name);
      return handle;
    }
    catch (const std::logic_error& e)
    {
      throw HardwareInterfaceException(e.what());
    }
  }
};

}  // namespace hardware_interface

#endif  // HARDWARE_INTERFACE_INTERNAL_HARDWARE_RESOURCE_MANAGER_H
