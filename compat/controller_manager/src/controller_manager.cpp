/*
 * Loads controllers by type name through a list of loaders, keeps them in load order and starts,
 * stops and updates them on one robot. The service handlers go through the same locked methods as
 * direct callers, so requests run one after another under services_mutex_, which update() does not
 * take. The request side keeps controllers_ and running_, the control loop keeps loop_running_,
 * and the two meet only in switch_, whose ownership passes back and forth through handover_. A
 * controller has to be loaded before a switch can start it and stopped before it can be unloaded,
 * and the libraries are reloaded only after the last controller is gone.
 */
#include <controller_manager/controller_manager.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <iterator>
#include <list>
#include <sstream>

#include <ros/console.h>
#include <ros/names.h>
#include <ros/init.h>

#include <controller_manager/controller_loader.h>

namespace controller_manager
{
namespace
{
using controller_interface::ControllerBase;
using hardware_interface::ControllerInfo;

typedef controller_manager_msgs::SwitchController::Request SwitchRequest;

/// The loader of the controllers that are plug-ins of controller_interface::ControllerBase.
ControllerLoaderInterfaceSharedPtr makePluginLoader()
{
  // The string must name the same class as the template argument: pluginlib uses it to find the
  // declared plug-ins, and getName() reports it to list_controller_types.
  return std::make_shared<ControllerLoader<ControllerBase>>("controller_interface",
                                                            "controller_interface::ControllerBase");
}

/// The state as the services report it.
std::string stateName(ControllerBase::ControllerState state)
{
  switch (state)
  {
    case ControllerBase::CONSTRUCTED:
      return "constructed";
    case ControllerBase::INITIALIZED:
      return "initialized";
    case ControllerBase::RUNNING:
      return "running";
    case ControllerBase::STOPPED:
      return "stopped";
    case ControllerBase::WAITING:
      return "waiting";
    case ControllerBase::ABORTED:
      return "aborted";
  }
  // Reached only for a value without a case above. The switch has no default label, so a compiler
  // can still warn when a new enumerator lacks its case.
  return "unknown";
}

// Linear search by ==. For vectors of pointers this compares identity, not what the pointers refer
// to.
template <class T>
bool contains(const std::vector<T>& values, const T& value)
{
  return std::find(values.begin(), values.end(), value) != values.end();
}

/// Logs why a name of a switch cannot be used: refuses the switch (ERROR, false) if strict, else leaves the
/// name out (WARN, true).
bool skipName(bool strict, const std::string& name, const char* why)
{
  if (strict)
  {
    ROS_ERROR_STREAM("Could not switch controllers: '" << name << "' " << why << ".");
    return false;
  }
  ROS_WARN_STREAM("Leaving '" << name << "' out of the switch: it " << why << ".");
  return true;
}

}  // namespace

// The plug-in loader is put into loaders_ first, so it wins over loaders registered later when
// both declare the same type.
ControllerManager::ControllerManager(hardware_interface::RobotHW* robot_hw, const ros::NodeHandle& nh)
  : robot_hw_(robot_hw), root_nh_(nh), cm_nh_(nh, "controller_manager"), loaders_{ makePluginLoader() }
{
  // A handler may be called from a spinner thread as soon as its service is advertised, so this
  // comes after all members are initialized. The handles are kept because a service is withdrawn
  // when its last ServiceServer handle goes away.
  services_.push_back(cm_nh_.advertiseService("list_controllers", &ControllerManager::listControllersSrv, this));
  services_.push_back(
      cm_nh_.advertiseService("list_controller_types", &ControllerManager::listControllerTypesSrv, this));
  services_.push_back(cm_nh_.advertiseService("load_controller", &ControllerManager::loadControllerSrv, this));
  services_.push_back(cm_nh_.advertiseService("unload_controller", &ControllerManager::unloadControllerSrv, this));
  services_.push_back(cm_nh_.advertiseService("switch_controller", &ControllerManager::switchControllerSrv, this));
  services_.push_back(cm_nh_.advertiseService("reload_controller_libraries",
                                              &ControllerManager::reloadControllerLibrariesSrv, this));
}

void ControllerManager::update(const ros::Time& time, const ros::Duration& period, bool reset_controllers)
{
  if (reset_controllers)
  {
    // Controllers that wait for the robot to switch are left waiting.
    for (ControllerBase* controller : loop_running_)
    {
      if (controller->isRunning())
      {
        controller->stopRequest(time);
        controller->startRequest(time);
      }
    }
  }
  // Updates come before the switch below: a controller that is to stop still gets this cycle's
  // update, and one that is started gets its first update as a running controller in the next
  // cycle.
  for (ControllerBase* controller : loop_running_)
  {
    controller->updateRequest(time, period);
  }
  // taken() continues a switch begun in an earlier cycle, and only without one does take() look
  // for a new offer. If the robot needs three cycles, take() succeeds in the first, taken() holds
  // in the second and third, and finish() follows in the third.
  if (handover_.taken() || handover_.take())
  {
    if (switch_.carryOut(*robot_hw_, time, loop_running_))
    {
      // Must be the loop's last access to switch_ for this switch: from here the service side
      // reads the controllers' states and may overwrite switch_ with the next one.
      handover_.finish();
    }
  }
}

// Each check returns before controllers_ is touched, so a failed load leaves the list as it was.
// The lock is held while the controller initializes, so a slow init delays other requests but not
// update().
bool ControllerManager::loadController(const std::string& name)
{
  std::lock_guard<std::mutex> lock(services_mutex_);
  // Filled by validate() only. For an empty name or one starting with '~' the condition
  // short-circuits before that call, and the message ends without a reason.
  std::string why;
  // A private name ("~x") is valid but cannot name a child of the manager's namespace.
  if (name.empty() || name[0] == '~' || !ros::names::validate(name, why))
  {
    ROS_ERROR_STREAM("Could not load controller '" << name << "': not a valid ROS name. " << why);
    return false;
  }
  // Names are the only key that findController() searches by, so they have to stay unique among
  // the loaded controllers.
  if (findController(name) != nullptr)
  {
    ROS_ERROR_STREAM("Could not load controller '" << name
                                                   << "': a controller of that name is loaded already. Unload it "
                                                      "first or load the configuration under another name.");
    return false;
  }
  // With root_nh_ in "/robot" and the name "arm", the type is read from "/robot/arm/type".
  ros::NodeHandle controller_nh(root_nh_, name);
  std::string type;
  if (!controller_nh.getParam("type", type))
  {
    ROS_ERROR_STREAM("Could not load controller '" << name << "': its type is not set. Check that the parameter '"
                                                   << controller_nh.resolveName("type")
                                                   << "' exists, i.e. that the controller configuration is loaded "
                                                      "into the namespace of the controller manager.");
    return false;
  }
  ControllerLoaderInterface* const loader = findLoader(type);
  if (loader == nullptr)
  {
    ROS_ERROR_STREAM("Could not load controller '"
                     << name << "': controller type '" << type
                     << "' does not exist. Check the spelling against 'rosservice call "
                     << cm_nh_.resolveName("list_controller_types")
                     << "' and that the package that exports it is built and sourced.");
    return false;
  }
  LoadedController loaded;
  loaded.info.name = name;
  loaded.info.type = type;
  // Exceptions from creating or initializing the controller end here as an error and false, so a
  // faulty plug-in does not take down the caller. On either failure, `loaded` goes out of scope
  // and gives up its reference to the instance.
  try
  {
    loaded.c = loader->createInstance(type);
    if (!loaded.c->initRequest(robot_hw_, root_nh_, controller_nh, loaded.info.claimed_resources))
    {
      ROS_ERROR_STREAM("Could not load controller '" << name << "': initializing it failed. Check its parameters in '"
                                                     << controller_nh.getNamespace()
                                                     << "' and the messages above.");
      return false;
    }
  }
  catch (const std::exception& e)
  {
    ROS_ERROR_STREAM("Could not load controller '" << name << "' of type '" << type << "': " << e.what());
    return false;
  }
  // Growing the vector may move its elements, so LoadedController pointers from before are invalid
  // afterwards. The ControllerBase pointers in running_ and in the loop stay valid, because the
  // controllers themselves live behind shared pointers.
  controllers_.push_back(std::move(loaded));
  ROS_DEBUG_STREAM("Loaded controller '" << name << "' of type '" << type << "'.");
  return true;
}

bool ControllerManager::unloadController(const std::string& name)
{
  std::lock_guard<std::mutex> lock(services_mutex_);
  const LoadedController* loaded = findController(name);
  if (loaded == nullptr)
  {
    ROS_ERROR_STREAM("Could not unload controller '" << name << "': no controller of that name is loaded.");
    return false;
  }
  // running_ decides, not the controller's own state: it is the service side's record of the last
  // completed switch and changes only under the lock held here.
  if (contains(running_, loaded->c.get()))
  {
    ROS_ERROR_STREAM("Could not unload controller '" << name << "': it is running. Stop it first.");
    return false;
  }
  // The pointer difference is the element's index: for the third controller it is 2. Erasing keeps
  // the load order of the rest but invalidates `loaded`, so it must not be used below.
  controllers_.erase(controllers_.begin() + (loaded - controllers_.data()));
  ROS_DEBUG_STREAM("Unloaded controller '" << name << "'.");
  return true;
}

// Only takes the lock. std::mutex is not recursive, so code that already holds it, such as
// reloadControllerLibraries(), has to call switchLocked() instead.
bool ControllerManager::switchController(const std::vector<std::string>& start_controllers,
                                         const std::vector<std::string>& stop_controllers, int strictness,
                                         bool start_asap, double timeout)
{
  std::lock_guard<std::mutex> lock(services_mutex_);
  return switchLocked(start_controllers, stop_controllers, strictness, start_asap, timeout);
}

// Resolves the names, builds the complete switch, asks the robot, then offers the switch to the
// loop and waits. Every refusal before the offer returns with switch_, running_ and the loop's
// controllers unchanged.
bool ControllerManager::switchLocked(const std::vector<std::string>& start_controllers,
                                     const std::vector<std::string>& stop_controllers, int strictness,
                                     bool start_asap, double timeout)
{
  // Zero is accepted because a request that leaves the field unset carries 0; it then behaves as
  // BEST_EFFORT, since `strict` is true for STRICT alone.
  if (strictness != 0 && strictness != SwitchRequest::BEST_EFFORT && strictness != SwitchRequest::STRICT)
  {
    ROS_ERROR_STREAM("Could not switch controllers: strictness " << strictness << " is neither BEST_EFFORT ("
                                                                 << int(SwitchRequest::BEST_EFFORT) << ") nor STRICT ("
                                                                 << int(SwitchRequest::STRICT) << ").");
    return false;
  }
  const bool strict = strictness == SwitchRequest::STRICT;

  // These pointers refer to elements of controllers_ and stay valid because the caller's lock
  // keeps that vector unchanged until the return. The stop names are resolved first, since the
  // check of the start names depends on them.
  std::vector<LoadedController*> stop;
  for (const std::string& name : stop_controllers)
  {
    LoadedController* loaded = findController(name);
    if (loaded == nullptr || !contains(running_, loaded->c.get()))
    {
      if (!skipName(strict, name, loaded ? "is not running" : "is not loaded"))
      {
        return false;
      }
    }
    else if (!contains(stop, loaded))
    {
      // A name given twice is entered once and is no error, even under STRICT; the same holds for
      // the start names.
      stop.push_back(loaded);
    }
  }
  std::vector<LoadedController*> start;
  for (const std::string& name : start_controllers)
  {
    LoadedController* loaded = findController(name);
    // A running controller may be started only if it also stops. With "a" running, start {a} alone
    // is "running already", while start {a} with stop {a} is a restart.
    if (loaded == nullptr || (contains(running_, loaded->c.get()) && !contains(stop, loaded)))
    {
      if (!skipName(strict, name, loaded ? "is running already" : "is not loaded"))
      {
        return false;
      }
    }
    else if (!contains(start, loaded))
    {
      start.push_back(loaded);
    }
  }
  // A switch left with nothing to do still goes to the robot, as every other one does.
  ControllerSwitch next;
  std::list<ControllerInfo> running_after;
  // Walking controllers_ puts every list in load order, whatever the order of the request. With a,
  // b, c loaded, a and b running, stop {a, b} and start {b, c}: stop = a, b; start = b, c; running
  // = b, c; stop_list = a; start_list = c.
  for (LoadedController& loaded : controllers_)
  {
    const bool starts = contains(start, &loaded);
    const bool stops = contains(stop, &loaded);
    // A restart stops and starts the controller but leaves the robot's interfaces as they are.
    const bool restarts = starts && stops;
    if (starts)
    {
      // start and start_info must grow together: entry i of one describes entry i of the other.
      next.start.push_back(loaded.c.get());
      next.start_info.push_back(loaded.info);
    }
    if (stops)
    {
      next.stop.push_back(loaded.c.get());
    }
    if (starts && !restarts)
    {
      next.start_list.push_back(loaded.info);
    }
    if (stops && !restarts)
    {
      next.stop_list.push_back(loaded.info);
    }
    if (starts || (contains(running_, loaded.c.get()) && !stops))
    {
      next.running.push_back(loaded.c.get());
      running_after.push_back(loaded.info);
    }
  }
  // Checks the set that would run afterwards, not just the newcomers. A controller may thus take
  // over a resource from one that the same switch stops, but not from one that keeps running.
  if (robot_hw_->checkForConflict(running_after))
  {
    ROS_ERROR("Could not switch controllers: the controllers that would run claim a resource together (see the "
              "warning above).");
    return false;
  }
  if (!robot_hw_->prepareSwitch(next.start_list, next.stop_list))
  {
    ROS_ERROR("Could not switch controllers: the robot hardware refused to prepare the switch.");
    return false;
  }

  // A copy, because `next` is moved away below and the loop swaps the `running` list of switch_
  // for the one that ran before.
  const std::vector<ControllerBase*> running = next.running;
  const std::vector<LoadedController*> started = start;
  next.start_asap = start_asap;
  next.timeout = timeout;
  // Has to follow the last change to the lists and precede the offer, because the loop allocates
  // nothing while carrying the switch out.
  next.prepare();
  // switch_ is free here: an earlier switch was either finished or withdrawn before its caller
  // released the lock. The assignment also frees the previous switch's lists on this thread rather
  // than in the loop.
  switch_ = std::move(next);
  // From here until await() returns, switch_ may belong to the loop and must not be touched on
  // this side.
  handover_.offer();
  const auto offered = std::chrono::steady_clock::now();
  // Measured on the steady clock, so the limit also works when ROS time is simulated and stands
  // still. With timeout 2.0 the offer is withdrawn at the first poll after 2 s if the loop has not
  // taken it; with 0 only shutdown ends the wait. Once taken, the switch is waited for regardless,
  // and the loop applies the timeout anew from that moment.
  const bool done = handover_.await([&] {
    const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - offered;
    return !ros::ok() || (timeout > 0.0 && waited.count() >= timeout);
  });
  if (!done)
  {
    ROS_ERROR_STREAM("Could not switch controllers: the control loop did not take the switch "
                     << (ros::ok() ? "in time" : "before shutdown") << "; nothing was switched.");
    return false;
  }
  // Rebuilt from the actual states, since a controller meant to run may have been aborted. If b
  // and c were to run and c was aborted, running_ holds b alone, and a later switch may start c
  // again. After a withdrawn offer this is not reached, and running_ keeps its old, still correct
  // content.
  running_.clear();
  std::copy_if(running.begin(), running.end(), std::back_inserter(running_),
               [](const ControllerBase* controller) { return controller->isRunning(); });
  std::ostringstream aborted;
  for (const LoadedController* loaded : started)
  {
    if (loaded->c->isAborted())
    {
      aborted << " '" << loaded->info.name << "'";
    }
  }
  // The switch itself went through, so it counts as done, as in ros_control; the error says what did not start.
  if (!aborted.str().empty())
  {
    ROS_ERROR_STREAM("The robot hardware did not finish switching for" << aborted.str()
                                                                       << (timeout > 0.0 ? " in time" : "")
                                                                       << "; aborted them.");
  }
  return true;
}

// The lock ends with the call and the pointer owns nothing, so it is valid only until the
// controller is unloaded or the libraries are reloaded.
controller_interface::ControllerBase* ControllerManager::getControllerByName(const std::string& name)
{
  std::lock_guard<std::mutex> lock(services_mutex_);
  const LoadedController* loaded = findController(name);
  return loaded == nullptr ? nullptr : loaded->c.get();
}

void ControllerManager::getControllerNames(std::vector<std::string>& names)
{
  std::lock_guard<std::mutex> lock(services_mutex_);
  names.clear();
  for (const LoadedController& loaded : controllers_)
  {
    names.push_back(loaded.info.name);
  }
}

// The result points into controllers_, so it holds only until a controller is added or removed,
// and no longer than the caller keeps the lock.
LoadedController* ControllerManager::findController(const std::string& name)
{
  const auto found = std::find_if(controllers_.begin(), controllers_.end(),
                                  [&](const LoadedController& loaded) { return loaded.info.name == name; });
  return found == controllers_.end() ? nullptr : &*found;
}

void ControllerManager::registerControllerLoader(ControllerLoaderInterfaceSharedPtr controller_loader)
{
  // Null is rejected here because the other methods dereference the entries of loaders_ without
  // checking.
  if (!controller_loader)
  {
    ROS_ERROR("Ignoring a controller loader that is null.");
    return;
  }
  std::lock_guard<std::mutex> lock(services_mutex_);
  loaders_.push_back(std::move(controller_loader));
}

ControllerLoaderInterface* ControllerManager::findLoader(const std::string& type)
{
  for (const ControllerLoaderInterfaceSharedPtr& loader : loaders_)
  {
    if (contains(loader->getDeclaredClasses(), type))
    {
      return loader.get();
    }
  }
  return nullptr;
}

// With force_kill, no controller is loaded afterwards; the former ones are not brought back and
// have to be loaded and started again.
bool ControllerManager::reloadControllerLibraries(bool force_kill)
{
  std::lock_guard<std::mutex> lock(services_mutex_);
  if (!controllers_.empty() && !force_kill)
  {
    std::ostringstream names;
    for (const LoadedController& loaded : controllers_)
    {
      names << " '" << loaded.info.name << "'";
    }
    ROS_ERROR_STREAM("Could not reload the controller libraries: controllers are loaded:"
                     << names.str() << ". Unload them first, or reload with force_kill.");
    return false;
  }
  std::vector<std::string> running_names;
  for (const LoadedController& loaded : controllers_)
  {
    if (contains(running_, loaded.c.get()))
    {
      running_names.push_back(loaded.info.name);
    }
  }
  // With nothing running no switch is made, so the reload does not depend on a live control loop.
  // Otherwise the timeout of 0.0 means waiting until the loop takes the switch or ROS shuts down.
  // If it fails, nothing has been destroyed yet.
  if (!running_names.empty() && !switchLocked({}, running_names, SwitchRequest::STRICT, false, 0.0))
  {
    ROS_ERROR("Could not reload the controller libraries: the running controllers could not be stopped.");
    return false;
  }
  // Must come before the reload: the controllers' code lives in the plug-in libraries, so no
  // instance may outlast the loader that made it.
  controllers_.clear();
  for (const ControllerLoaderInterfaceSharedPtr& loader : loaders_)
  {
    loader->reload();
  }
  ROS_INFO("Reloaded the controller libraries.");
  return true;
}

bool ControllerManager::listControllersSrv(controller_manager_msgs::ListControllers::Request& /*req*/,
                                           controller_manager_msgs::ListControllers::Response& resp)
{
  // A switch holds this lock until it is completed, so a listing requested meanwhile waits and
  // then shows the outcome.
  std::lock_guard<std::mutex> lock(services_mutex_);
  for (const LoadedController& loaded : controllers_)
  {
    controller_manager_msgs::ControllerState state;
    state.name = loaded.info.name;
    state.type = loaded.info.type;
    state.state = stateName(loaded.c->getState());
    for (const hardware_interface::InterfaceResources& claimed : loaded.info.claimed_resources)
    {
      controller_manager_msgs::HardwareInterfaceResources resources;
      resources.hardware_interface = claimed.hardware_interface;
      resources.resources.assign(claimed.resources.begin(), claimed.resources.end());
      state.claimed_resources.push_back(resources);
    }
    resp.controller.push_back(state);
  }
  return true;
}

bool ControllerManager::listControllerTypesSrv(controller_manager_msgs::ListControllerTypes::Request& /*req*/,
                                               controller_manager_msgs::ListControllerTypes::Response& resp)
{
  std::lock_guard<std::mutex> lock(services_mutex_);
  for (const ControllerLoaderInterfaceSharedPtr& loader : loaders_)
  {
    for (const std::string& type : loader->getDeclaredClasses())
    {
      // types and base_classes are parallel: entry i of one belongs to entry i of the other. A
      // type declared by two loaders is listed twice, once with each loader's name.
      resp.types.push_back(type);
      resp.base_classes.push_back(loader->getName());
    }
  }
  return true;
}

bool ControllerManager::loadControllerSrv(controller_manager_msgs::LoadController::Request& req,
                                          controller_manager_msgs::LoadController::Response& resp)
{
  // The outcome goes into `ok`, and the handler returns true even after a failure: in roscpp,
  // returning false makes the call itself fail and the client gets no response. The other handlers
  // do the same.
  resp.ok = loadController(req.name);
  return true;
}

bool ControllerManager::unloadControllerSrv(controller_manager_msgs::UnloadController::Request& req,
                                            controller_manager_msgs::UnloadController::Response& resp)
{
  resp.ok = unloadController(req.name);
  return true;
}

bool ControllerManager::switchControllerSrv(controller_manager_msgs::SwitchController::Request& req,
                                            controller_manager_msgs::SwitchController::Response& resp)
{
  // Blocks the thread that serves this callback until the loop has carried the switch out.
  // update() therefore has to run on another thread; on the same one, a request without a timeout
  // would wait until shutdown.
  resp.ok = switchController(req.start_controllers, req.stop_controllers, req.strictness, req.start_asap,
                             req.timeout);
  return true;
}

bool ControllerManager::reloadControllerLibrariesSrv(controller_manager_msgs::ReloadControllerLibraries::Request& req,
                                                     controller_manager_msgs::ReloadControllerLibraries::Response& resp)
{
  resp.ok = reloadControllerLibraries(req.force_kill);
  return true;
}

}  // namespace controller_manager
