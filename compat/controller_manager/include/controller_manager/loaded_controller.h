#ifndef CONTROLLER_MANAGER_LOADED_CONTROLLER_H
#define CONTROLLER_MANAGER_LOADED_CONTROLLER_H

#include <controller_interface/controller_base.h>
#include <hardware_interface/controller_info.h>

namespace controller_manager
{
/// A loaded controller and what the robot is told about it.
struct LoadedController
{
  /// Name, type and claimed resources.
  hardware_interface::ControllerInfo info;
  /// The controller itself.
  controller_interface::ControllerBaseSharedPtr c;
};

}  // namespace controller_manager

#endif  // CONTROLLER_MANAGER_LOADED_CONTROLLER_H
