#ifndef CONTROLLER_INTERFACE_CONTROLLER_BASE_H
#define CONTROLLER_INTERFACE_CONTROLLER_BASE_H

#include <atomic>
#include <memory>
#include <vector>

#include <ros/console.h>
#include <ros/duration.h>
#include <ros/node_handle.h>
#include <ros/time.h>

#include <hardware_interface/interface_resources.h>
#include <hardware_interface/robot_hw.h>

namespace controller_interface
{
/// A controller as the controller manager drives it: set up once, then started, updated and stopped by requests.
///
/// The requests run on the control loop's thread; the state may be read from any thread. Once set up, every
/// request is carried out whatever the state: a running controller started again runs starting() again.
class ControllerBase
{
public:
  /// Where the controller is in its life.
  enum ControllerState
  {
    CONSTRUCTED,
    INITIALIZED,
    RUNNING,
    STOPPED,
    WAITING,
    ABORTED
  };

  /// The resources a controller claims, one entry per hardware interface it uses.
  typedef std::vector<hardware_interface::InterfaceResources> ClaimedResources;

  ControllerBase() = default;
  virtual ~ControllerBase() = default;
  ControllerBase(const ControllerBase&) = delete;
  ControllerBase& operator=(const ControllerBase&) = delete;

  /// Runs on each start request, before the first update after it.
  virtual void starting(const ros::Time& /*time*/)
  {
  }

  /// Computes and writes the commands of one control cycle.
  virtual void update(const ros::Time& time, const ros::Duration& period) = 0;

  /// Runs on each stop request, after the last update before it.
  virtual void stopping(const ros::Time& /*time*/)
  {
  }

  /// Runs on each wait request: in every cycle in which the controller manager waits for the robot to switch.
  virtual void waiting(const ros::Time& /*time*/)
  {
  }

  /// Runs on each abort request.
  virtual void aborting(const ros::Time& /*time*/)
  {
  }

  /// Sets the controller up on robot_hw and fills claimed_resources; false, after an ERROR, if it cannot run.
  virtual bool initRequest(hardware_interface::RobotHW* robot_hw, ros::NodeHandle& root_nh,
                           ros::NodeHandle& controller_nh, ClaimedResources& claimed_resources) = 0;

  /// Starts the controller: runs starting(), also for one that runs already; false before initRequest().
  bool startRequest(const ros::Time& time)
  {
    return transition(&ControllerBase::starting, RUNNING, time);
  }

  /// Stops the controller: runs stopping(), also for one that is not running; false before initRequest().
  bool stopRequest(const ros::Time& time)
  {
    return transition(&ControllerBase::stopping, STOPPED, time);
  }

  /// Lets the controller wait to be started: runs waiting(), whatever the state; false before initRequest().
  bool waitRequest(const ros::Time& time)
  {
    return transition(&ControllerBase::waiting, WAITING, time);
  }

  /// Aborts the controller: runs aborting(), whatever the state; false before initRequest().
  bool abortRequest(const ros::Time& time)
  {
    return transition(&ControllerBase::aborting, ABORTED, time);
  }

  /// Updates the controller if it is running.
  void updateRequest(const ros::Time& time, const ros::Duration& period)
  {
    if (state_ == RUNNING)
    {
      update(time, period);
    }
  }

  /// The current state.
  ControllerState getState() const
  {
    return state_;
  }

  /// True once set up.
  bool isInitialized() const
  {
    return state_ != CONSTRUCTED;
  }

  /// True while running.
  bool isRunning() const
  {
    return state_ == RUNNING;
  }

  /// True after a stop.
  bool isStopped() const
  {
    return state_ == STOPPED;
  }

  /// True while waiting to be started.
  bool isWaiting() const
  {
    return state_ == WAITING;
  }

  /// True after an abort.
  bool isAborted() const
  {
    return state_ == ABORTED;
  }

protected:
  /// The state; atomic so that the manager's service threads may read it while the loop changes it.
  std::atomic<ControllerState> state_{ CONSTRUCTED };

private:
  /// Runs hook and moves to target once the controller is set up; false, after an ERROR, before.
  bool transition(void (ControllerBase::*hook)(const ros::Time&), ControllerState target, const ros::Time& time)
  {
    if (state_ == CONSTRUCTED)
    {
      ROS_ERROR("A controller that is not initialized cannot be started, stopped, made to wait or aborted.");
      return false;
    }
    (this->*hook)(time);
    state_ = target;
    return true;
  }
};

/// How controllers are shared between the controller manager and their loaders.
typedef std::shared_ptr<ControllerBase> ControllerBaseSharedPtr;

}  // namespace controller_interface

#endif  // CONTROLLER_INTERFACE_CONTROLLER_BASE_H
