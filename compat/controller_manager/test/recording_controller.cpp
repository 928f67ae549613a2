#include <stdexcept>
#include <string>
#include <vector>

#include <controller_interface/controller.h>
#include <hardware_interface/joint_command_interface.h>
#include <pluginlib/class_list_macros.hpp>

#include "event_log.h"

namespace controller_manager_test
{
/// Claims the resources of its parameter "claims" and notes its starts, stops, aborts, waits and updates in the
/// EventLog;
/// its set-up fails where the parameter "fail" is true and throws where "throw" is true.
class RecordingController : public controller_interface::Controller<EventLog>
{
public:
  bool init(EventLog* log, ros::NodeHandle& controller_nh) override
  {
    if (controller_nh.param("throw", false))
    {
      throw std::runtime_error("set-up blew up");
    }
    const std::string& ns = controller_nh.getNamespace();
    name_ = ns.substr(ns.rfind('/') + 1);
    std::vector<std::string> claims;
    controller_nh.getParam("claims", claims);
    for (const std::string& resource : claims)
    {
      log->claim(resource);
    }
    log_ = log;
    updates_ = &log->updates[name_];
    waits_ = &log->waits[name_];
    return !controller_nh.param("fail", false);
  }

  void starting(const ros::Time& /*time*/) override
  {
    log_->events.push_back(name_ + " starting");
  }

  void stopping(const ros::Time& /*time*/) override
  {
    log_->events.push_back(name_ + " stopping");
  }

  void aborting(const ros::Time& /*time*/) override
  {
    log_->events.push_back(name_ + " aborting");
  }

  void waiting(const ros::Time& /*time*/) override
  {
    ++*waits_;
  }

  void update(const ros::Time& /*time*/, const ros::Duration& /*period*/) override
  {
    ++*updates_;
  }

private:
  std::string name_;
  EventLog* log_ = nullptr;
  int* updates_ = nullptr;
  int* waits_ = nullptr;
};

/// Needs an interface that the test robot lacks.
class EffortController : public controller_interface::Controller<hardware_interface::EffortJointInterface>
{
public:
  void update(const ros::Time& /*time*/, const ros::Duration& /*period*/) override
  {
  }
};

}  // namespace controller_manager_test

PLUGINLIB_EXPORT_CLASS(controller_manager_test::RecordingController, controller_interface::ControllerBase)
PLUGINLIB_EXPORT_CLASS(controller_manager_test::EffortController, controller_interface::ControllerBase)
