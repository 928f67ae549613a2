#ifndef CONTROLLER_INTERFACE_CONTROLLER_BASE_H
#define CONTROLLER_INTERFACE_CONTROLLER_BASE_H

#include <atomic>
#include <initializer_list>
#include <memory>
#include <vector>

#include <ros/duration.h>
#include <ros/node_handle.h>
#include <ros/time.h>

#include <hardware_interface/interface_resources.h>
#include <hardware_interface/robot_hw.h>

namespace controller_interface
{
/// A controller as the controller manager drives it: set up once, then started, updated and stopped by requests.
///
/// The requests run on the control loop's thread; the state may be read from any thread.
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

  /// Runs once when the controller starts, before its first update.
  virtual void starting(const ros::Time& /*time*/)
  {
  }

  /// Computes and writes the commands of one control cycle.
  virtual void update(const ros::Time& time, const ros::Duration& period) = 0;

  /// Runs once when the controller stops, after its last update.
  virtual void stopping(const ros::Time& /*time*/)
  {
  }

  /// Runs once when the controller starts waiting to be started.
  virtual void waiting(const ros::Time& /*time*/)
  {
  }

  /// Runs once when the controller is aborted.
  virtual void aborting(const ros::Time& /*time*/)
  {
  }

  /// Sets the controller up on robot_hw and fills claimed_resources; false, after an ERROR, if it cannot run.
  virtual bool initRequest(hardware_interface::RobotHW* robot_hw, ros::NodeHandle& root_nh,
                           ros::NodeHandle& controller_nh, ClaimedResources& claimed_resources) = 0;

  /// Starts a controller that is set up and not running; false otherwise.
  bool startRequest(const ros::Time& time)
  {
    return transition({ INITIALIZED, STOPPED, WAITING, ABORTED }, &ControllerBase::starting, RUNNING, time);
  }

  /// Stops a running or waiting controller; false otherwise.
  bool stopRequest(const ros::Time& time)
  {
    return transition({ RUNNING, WAITING }, &ControllerBase::stopping, STOPPED, time);
  }

  /// Lets a controller that is set up and not running wait to be started; false otherwise.
  bool waitRequest(const ros::Time& time)
  {
    return transition({ INITIALIZED, STOPPED }, &ControllerBase::waiting, WAITING, time);
  }

  /// Aborts a controller that is set up; false if it is not or is aborted already.
  bool abortRequest(const ros::Time& time)
  {
    return transition({ INITIALIZED, RUNNING, STOPPED, WAITING }, &ControllerBase::aborting, ABORTED, time);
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
  /// Runs hook and moves to target if the current state is one of from; false otherwise.
  bool transition(std::initializer_list<ControllerState> from, void (ControllerBase::*hook)(const ros::Time&),
                  ControllerState target, const ros::Time& time)
  {
    for (ControllerState allowed : from)
    {
      if (state_ == allowed)
      {
        (this->*hook)(time);
        state_ = target;
        return true;
      }
    }
    return false;
  }
};

/// How controllers are shared between the controller manager and their loaders.
typedef std::shared_ptr<ControllerBase> ControllerBaseSharedPtr;

}  // namespace controller_interface

#endif  // CONTROLLER_INTERFACE_CONTROLLER_BASE_H
