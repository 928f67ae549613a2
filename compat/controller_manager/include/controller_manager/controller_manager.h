#ifndef CONTROLLER_MANAGER_CONTROLLER_MANAGER_H
#define CONTROLLER_MANAGER_CONTROLLER_MANAGER_H

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <ros/duration.h>
#include <ros/node_handle.h>
#include <ros/service_server.h>
#include <ros/time.h>

#include <controller_interface/controller_base.h>
#include <controller_manager/controller_loader_interface.h>
#include <controller_manager/loaded_controller.h>
#include <controller_manager/controller_switch.h>
#include <controller_manager/switch_handover.h>
#include <controller_manager_msgs/ListControllerTypes.h>
#include <controller_manager_msgs/ListControllers.h>
#include <controller_manager_msgs/LoadController.h>
#include <controller_manager_msgs/ReloadControllerLibraries.h>
#include <controller_manager_msgs/SwitchController.h>
#include <controller_manager_msgs/UnloadController.h>
#include <hardware_interface/robot_hw.h>

namespace controller_manager
{
/// Loads controllers as plug-ins, runs them in the control loop and switches them on request.
///
/// update() belongs to the control loop's thread; everything else, the services included, runs on other
/// threads, one request at a time. update() allocates nothing and never waits for those threads: they prepare a
/// switch completely and the loop carries it out in its next update.
class ControllerManager
{
public:
  /// Manages controllers of robot_hw (which must outlive it); controller parameters and the services
  /// ("controller_manager/...") live in nh's namespace.
  ControllerManager(hardware_interface::RobotHW* robot_hw, const ros::NodeHandle& nh = ros::NodeHandle());
  virtual ~ControllerManager() = default;
  ControllerManager(const ControllerManager&) = delete;
  ControllerManager& operator=(const ControllerManager&) = delete;

  /// One control cycle: restarts each running controller first (stopped, then started) if reset_controllers,
  /// updates them, then carries out a switch that has been accepted meanwhile.
  void update(const ros::Time& time, const ros::Duration& period, bool reset_controllers = false);

  /// Creates the controller of type "<name>/type" and sets it up; false, after an ERROR, if it cannot.
  bool loadController(const std::string& name);

  /// Destroys a loaded controller that is not running; false, after an ERROR, otherwise.
  bool unloadController(const std::string& name);

  /// Starts and stops the named controllers at once in the next update and waits until that is done.
  /// strictness STRICT refuses the whole switch for any unknown, already running or not running name;
  /// BEST_EFFORT (also 0) skips such names; a switch left empty still runs as any other. The robot's
  /// checkForConflict() sees the controllers that would run, prepareSwitch() and doSwitch() those that start and
  /// stop (a restarted one, named in both, in neither list). Refused, after an ERROR, on a conflict, when
  /// prepareSwitch() says no, or when timeout (seconds; 0 or less: none) passes before the control loop takes the
  /// switch. The controllers start once the robot's switchResult() is DONE (with start_asap, each once its own
  /// is) and wait meanwhile, waiting() once per cycle; on ERROR, or when timeout passes first, they are aborted
  /// after an ERROR naming them, and the switch still counts as done (true), as in ros_control.
  bool switchController(const std::vector<std::string>& start_controllers,
                        const std::vector<std::string>& stop_controllers, int strictness, bool start_asap = false,
                        double timeout = 0.0);

  /// The loaded controller of that name, or nullptr; not for the control loop.
  controller_interface::ControllerBase* getControllerByName(const std::string& name);

  /// Replaces names with those of the loaded controllers, in load order; not for the control loop.
  void getControllerNames(std::vector<std::string>& names);

  /// Adds a source of controllers beside the plug-ins of controller_interface::ControllerBase; a type that
  /// several loaders declare comes from the first registered.
  void registerControllerLoader(ControllerLoaderInterfaceSharedPtr controller_loader);

private:
  /// The loaded controller of that name, or nullptr; the caller holds services_mutex_.
  LoadedController* findController(const std::string& name);
  /// The first loader that declares type, or nullptr; the caller holds services_mutex_.
  ControllerLoaderInterface* findLoader(const std::string& type);
  /// switchController() for a caller that holds services_mutex_.
  bool switchLocked(const std::vector<std::string>& start_controllers,
                    const std::vector<std::string>& stop_controllers, int strictness, bool start_asap,
                    double timeout);
  /// Stops and unloads every controller when force_kill, then reloads the plug-in libraries; refused while
  /// controllers are loaded otherwise.
  bool reloadControllerLibraries(bool force_kill);

  /// Service handlers: each does one request and reports its outcome in the response.
  bool listControllersSrv(controller_manager_msgs::ListControllers::Request& req,
                          controller_manager_msgs::ListControllers::Response& resp);
  bool listControllerTypesSrv(controller_manager_msgs::ListControllerTypes::Request& req,
                              controller_manager_msgs::ListControllerTypes::Response& resp);
  bool loadControllerSrv(controller_manager_msgs::LoadController::Request& req,
                         controller_manager_msgs::LoadController::Response& resp);
  bool unloadControllerSrv(controller_manager_msgs::UnloadController::Request& req,
                           controller_manager_msgs::UnloadController::Response& resp);
  bool switchControllerSrv(controller_manager_msgs::SwitchController::Request& req,
                           controller_manager_msgs::SwitchController::Response& resp);
  bool reloadControllerLibrariesSrv(controller_manager_msgs::ReloadControllerLibraries::Request& req,
                                    controller_manager_msgs::ReloadControllerLibraries::Response& resp);

  /// The robot whose interfaces the controllers use.
  hardware_interface::RobotHW* robot_hw_;
  /// Namespace of the controllers' parameters; their root handle.
  ros::NodeHandle root_nh_;
  /// Namespace of the services.
  ros::NodeHandle cm_nh_;

  /// Lets one request at a time change the controllers; never taken by update().
  std::mutex services_mutex_;
  /// Create the controllers; declared before them so that they outlive them.
  std::vector<ControllerLoaderInterfaceSharedPtr> loaders_;
  /// The loaded controllers, in load order.
  std::vector<LoadedController> controllers_;
  /// The controllers that run as of the last completed switch, as the service side knows it.
  std::vector<controller_interface::ControllerBase*> running_;

  /// The switch being handed to the loop.
  ControllerSwitch switch_;
  /// Whose turn it is with switch_.
  SwitchHandover handover_;
  /// The controllers that the loop updates; touched by update() only.
  std::vector<controller_interface::ControllerBase*> loop_running_;

  /// The six services.
  std::vector<ros::ServiceServer> services_;
};

}  // namespace controller_manager

#endif  // CONTROLLER_MANAGER_CONTROLLER_MANAGER_H
