#ifndef CONTROLLER_MANAGER_CONTROLLER_LOADER_INTERFACE_H
#define CONTROLLER_MANAGER_CONTROLLER_LOADER_INTERFACE_H

#include <memory>
#include <string>
#include <vector>

#include <controller_interface/controller_base.h>

namespace controller_manager
{
/// A source of controllers that the controller manager can create by type name.
class ControllerLoaderInterface
{
public:
  /// name says what the loader loads, as list_controller_types reports it (the base class, say).
  explicit ControllerLoaderInterface(const std::string& name) : name_(name)
  {
  }

  virtual ~ControllerLoaderInterface() = default;

  /// A new controller of type lookup_name, one of getDeclaredClasses(); throws if it cannot be made.
  virtual controller_interface::ControllerBaseSharedPtr createInstance(const std::string& lookup_name) = 0;

  /// The type names this loader can create.
  virtual std::vector<std::string> getDeclaredClasses() = 0;

  /// Loads the libraries of the controllers again; done only while none of its controllers exists.
  virtual void reload() = 0;

  /// What the loader loads.
  const std::string& getName() const
  {
    return name_;
  }

private:
  /// What the loader loads.
  const std::string name_;
};

/// How loaders are handed to the controller manager.
typedef std::shared_ptr<ControllerLoaderInterface> ControllerLoaderInterfaceSharedPtr;

}  // namespace controller_manager

#endif  // CONTROLLER_MANAGER_CONTROLLER_LOADER_INTERFACE_H
