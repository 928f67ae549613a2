#ifndef HARDWARE_INTERFACE_INTERNAL_RESOURCE_MANAGER_H
#define HARDWARE_INTERFACE_INTERNAL_RESOURCE_MANAGER_H

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <ros/console.h>

#include <hardware_interface/internal/demangle_symbol.h>

namespace hardware_interface
{
/// Polymorphic root of the resource managers, so that they can be owned and named through one type.
class ResourceManagerBase
{
public:
  virtual ~ResourceManagerBase() = default;
};

/// Keeps one handle per resource name.
template <class ResourceHandle>
class ResourceManager : public ResourceManagerBase
{
public:
  /// The type of the handles kept.
  typedef ResourceHandle ResourceHandleType;

  /// The names of all registered handles, in ascending order.
  std::vector<std::string> getNames() const
  {
    std::vector<std::string> names;
    names.reserve(resource_map_.size());
    for (const auto& entry : resource_map_)
    {
      names.push_back(entry.first);
    }
    return names;
  }

  /// Stores a copy of the handle under its name; an earlier handle of that name is replaced.
  void registerHandle(const ResourceHandle& handle)
  {
    const std::string name = handle.getName();
    auto found = resource_map_.find(name);
    if (found == resource_map_.end())
    {
      resource_map_.emplace(name, handle);
      return;
    }
    ROS_WARN_STREAM("Replacing previously registered handle '" << name << "' in '"
                                                               << internal::demangledTypeName(*this) << "'.");
    found->second = handle;
  }

  /// A copy of the handle registered under name; throws std::logic_error for an unknown name.
  ResourceHandle getHandle(const std::string& name)
  {
    const auto found = resource_map_.find(name);
    if (found == resource_map_.end())
    {
      throw std::logic_error("Could not find resource '" + name + "' in '" + internal::demangledTypeName(*this) +
                             "'.");
    }
    return found->second;
  }

  /// Registers in result a copy of every handle of managers, in their order.
  static void concatManagers(std::vector<ResourceManager<ResourceHandle>*>& managers,
                             ResourceManager<ResourceHandle>* result)
  {
    for (const ResourceManager<ResourceHandle>* manager : managers)
    {
      for (const auto& entry : manager->resource_map_)
      {
        result->registerHandle(entry.second);
      }
    }
  }

protected:
  /// Handles by resource name.
  std::map<std::string, ResourceHandle> resource_map_;
};

}  // namespace hardware_interface

#endif  // HARDWARE_INTERFACE_INTERNAL_RESOURCE_MANAGER_H
