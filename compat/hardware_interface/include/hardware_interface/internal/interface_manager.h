#ifndef HARDWARE_INTERFACE_INTERNAL_INTERFACE_MANAGER_H
#define HARDWARE_INTERFACE_INTERNAL_INTERFACE_MANAGER_H

#include <map>
#include <string>
#include <vector>

#include <ros/console.h>

#include <hardware_interface/internal/demangle_symbol.h>

namespace hardware_interface
{
namespace internal
{
/// The resource names of an interface that manages resources.
template <class T>
inline auto resourceNames(const T& iface, int) -> decltype(iface.getNames())
{
  return iface.getNames();
}

/// Interfaces without resources have none.
template <class T>
inline std::vector<std::string> resourceNames(const T& /*iface*/, long)
{
  return {};
}

}  // namespace internal

/// Keeps the interfaces of a robot by type, without owning them.
class InterfaceManager
{
public:
  virtual ~InterfaceManager() = default;

  /// Files iface under the name of T and records its resources of this moment;
  /// an earlier interface of the same type is replaced.
  template <class T>
  void registerInterface(T* iface)
  {
    const std::string type_name = internal::demangledTypeName<T>();
    if (interfaces_.count(type_name) != 0)
    {
      ROS_WARN_STREAM("Replacing previously registered interface '" << type_name << "'.");
    }
    interfaces_[type_name] = iface;
    resources_[type_name] = internal::resourceNames(*iface, 0);
  }

  /// Lets get() also find the interfaces of manager, which must outlive this one.
  void registerInterfaceManager(InterfaceManager* manager)
  {
    managers_.push_back(manager);
  }

  /// The interface of type T: this manager's own, else the first found in the registered managers; or nullptr.
  template <class T>
  T* get()
  {
    const auto found = interfaces_.find(internal::demangledTypeName<T>());
    if (found != interfaces_.end())
    {
      return static_cast<T*>(found->second);
    }
    for (InterfaceManager* manager : managers_)
    {
      if (T* iface = manager->get<T>())
      {
        return iface;
      }
    }
    return nullptr;
  }

  /// The type names of this manager's own interfaces, in ascending order.
  std::vector<std::string> getNames() const
  {
    std::vector<std::string> names;
    names.reserve(interfaces_.size());
    for (const auto& entry : interfaces_)
    {
      names.push_back(entry.first);
    }
    return names;
  }

  /// The resources that the interface of the given type had when it was registered; empty for an unknown type.
  std::vector<std::string> getInterfaceResources(std::string iface_type) const
  {
    const auto found = resources_.find(iface_type);
    return found == resources_.end() ? std::vector<std::string>() : found->second;
  }

protected:
  /// Own interfaces by type name.
  std::map<std::string, void*> interfaces_;
  /// Resource names by interface type name, as of registration.
  std::map<std::string, std::vector<std::string>> resources_;
  /// Managers whose interfaces get() also finds.
  std::vector<InterfaceManager*> managers_;
};

}  // namespace hardware_interface

#endif  // HARDWARE_INTERFACE_INTERNAL_INTERFACE_MANAGER_H
