#ifndef HARDWARE_INTERFACE_INTERNAL_INTERFACE_MANAGER_H
#define HARDWARE_INTERFACE_INTERNAL_INTERFACE_MANAGER_H

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <ros/console.h>

#include <hardware_interface/internal/demangle_symbol.h>
#include <hardware_interface/internal/resource_manager.h>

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

/// An interface that manages resources combines into a new one, owned by owned, that holds the handles of all parts.
template <class T>
inline auto combine(const std::vector<T*>& parts, std::vector<std::unique_ptr<ResourceManagerBase>>& owned, int)
    -> decltype((void)static_cast<ResourceManager<typename T::ResourceHandleType>*>((T*)nullptr), (T*)nullptr)
{
  typedef ResourceManager<typename T::ResourceHandleType> Manager;
  std::unique_ptr<T> combined(new T);
  std::vector<Manager*> managers(parts.begin(), parts.end());
  Manager::concatManagers(managers, combined.get());
  T* result = combined.get();
  owned.push_back(std::move(combined));
  return result;
}

/// Any other interface cannot be combined: there is no telling which part is meant.
template <class T>
inline T* combine(const std::vector<T*>& /*parts*/, std::vector<std::unique_ptr<ResourceManagerBase>>& /*owned*/,
                  long)
{
  ROS_ERROR_STREAM("Several interfaces of type '" << demangledTypeName<T>()
                                                  << "' are registered, and it does not manage resources; "
                                                     "such interfaces cannot be combined.");
  return nullptr;
}

}  // namespace internal

/// Keeps the interfaces of a robot by type, without owning them, and combines those of its sub-managers.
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

  /// The interface of type T, or nullptr. Where this manager and its sub-managers have several, one interface
  /// that holds the handles of all of them (made again only when the parts change, and kept for the manager's
  /// life); nullptr, after an error, if T manages no resources.
  template <class T>
  T* get()
  {
    const std::string type_name = internal::demangledTypeName<T>();
    std::vector<T*> parts;
    const auto own = interfaces_.find(type_name);
    if (own != interfaces_.end())
    {
      parts.push_back(static_cast<T*>(own->second));
    }
    for (InterfaceManager* manager : managers_)
    {
      if (T* iface = manager->get<T>())
      {
        parts.push_back(iface);
      }
    }
    if (parts.size() <= 1)
    {
      return parts.empty() ? nullptr : parts.front();
    }
    Combination& combined = combinations_[type_name];
    const std::vector<void*> part_ids(parts.begin(), parts.end());
    if (combined.parts != part_ids)
    {
      combined.parts = part_ids;
      combined.iface = internal::combine(parts, owned_combinations_, 0);
    }
    return static_cast<T*>(combined.iface);
  }

  /// The type names of the interfaces that get() finds: this manager's own, in ascending order, then those of
  /// each sub-manager that are not named yet, each type once.
  std::vector<std::string> getNames() const
  {
    std::vector<std::string> names;
    names.reserve(interfaces_.size());
    for (const auto& entry : interfaces_)
    {
      names.push_back(entry.first);
    }
    for (const InterfaceManager* manager : managers_)
    {
      for (const std::string& name : manager->getNames())
      {
        appendNew(names, name);
      }
    }
    return names;
  }

  /// The resources that the interfaces of the given type had when they were registered, here and in the
  /// sub-managers: this manager's own first, each resource once; empty for an unknown type.
  std::vector<std::string> getInterfaceResources(std::string iface_type) const
  {
    std::vector<std::string> resources;
    const auto found = resources_.find(iface_type);
    if (found != resources_.end())
    {
      resources = found->second;
    }
    for (const InterfaceManager* manager : managers_)
    {
      for (const std::string& resource : manager->getInterfaceResources(iface_type))
      {
        appendNew(resources, resource);
      }
    }
    return resources;
  }

protected:
  /// Appends value to values unless it is there already.
  static void appendNew(std::vector<std::string>& values, const std::string& value)
  {
    if (std::find(values.begin(), values.end(), value) == values.end())
    {
      values.push_back(value);
    }
  }

  /// A combined interface and the parts it was made of.
  struct Combination
  {
    /// The parts, in order.
    std::vector<void*> parts;
    /// The combined interface, or nullptr for parts that cannot be combined.
    void* iface = nullptr;
  };

  /// Own interfaces by type name.
  std::map<std::string, void*> interfaces_;
  /// Resource names by interface type name, as of registration.
  std::map<std::string, std::vector<std::string>> resources_;
  /// Managers whose interfaces get() also finds.
  std::vector<InterfaceManager*> managers_;
  /// The latest combination by type name.
  std::map<std::string, Combination> combinations_;
  /// Every combined interface made, so that pointers handed out stay valid.
  std::vector<std::unique_ptr<ResourceManagerBase>> owned_combinations_;
};

}  // namespace hardware_interface

#endif  // HARDWARE_INTERFACE_INTERNAL_INTERFACE_MANAGER_H
