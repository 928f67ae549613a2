#ifndef CONTROLLER_MANAGER_CONTROLLER_LOADER_H
#define CONTROLLER_MANAGER_CONTROLLER_LOADER_H

#include <memory>
#include <string>
#include <vector>

#include <pluginlib/class_loader.hpp>

#include <controller_interface/controller_base.h>
#include <controller_manager/controller_loader_interface.h>

namespace controller_manager
{
/// Creates controllers that are plug-ins of base class T declared for package.
template <class T>
class ControllerLoader : public ControllerLoaderInterface
{
public:
  /// Finds the plug-ins of base_class (the fully qualified name of T) declared for package.
  ControllerLoader(const std::string& package, const std::string& base_class)
    : ControllerLoaderInterface(base_class), package_(package), base_class_(base_class)
  {
    reload();
  }

  controller_interface::ControllerBaseSharedPtr createInstance(const std::string& lookup_name) override
  {
    return loader_->createUniqueInstance(lookup_name);
  }

  std::vector<std::string> getDeclaredClasses() override
  {
    return loader_->getDeclaredClasses();
  }

  void reload() override
  {
    loader_.reset();
    loader_ = std::make_unique<pluginlib::ClassLoader<T>>(package_, base_class_);
  }

private:
  /// Package the plug-ins are declared for.
  std::string package_;
  /// Base class of the plug-ins.
  std::string base_class_;
  /// The plug-in loader; replaced by reload().
  std::unique_ptr<pluginlib::ClassLoader<T>> loader_;
};

}  // namespace controller_manager

#endif  // CONTROLLER_MANAGER_CONTROLLER_LOADER_H
