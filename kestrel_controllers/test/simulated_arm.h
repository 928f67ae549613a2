#ifndef KESTREL_CONTROLLERS_TEST_SIMULATED_ARM_H
#define KESTREL_CONTROLLERS_TEST_SIMULATED_ARM_H

#include <kestrel_controllers/scaled_joint_command_interface.h>
#include <kestrel_controllers/speed_scaling_interface.h>

#include <controller_interface/controller_base.h>
#include <hardware_interface/robot_hw.h>
#include <ros/ros.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/// A robot for tests: while its program runs, each joint goes to its command at up to 2 rad/s times the speed
/// scaling, unless blocked. A 500 Hz loop thread updates one controller, as a controller manager would, and records
/// every cycle.
class SimulatedArm : public hardware_interface::RobotHW
{
public:
  /// What one cycle saw.
  struct Cycle
  {
    std::vector<double> position;
    std::vector<double> command;
  };

  /// With `reports_status` false, its handles give no robot status, as hardware that does not know it.
  explicit SimulatedArm(const std::vector<std::string>& joints, bool reports_status = true)
    : position_(joints.size())
    , measured_(joints.size())
    , velocity_(joints.size())
    , effort_(joints.size())
    , command_(joints.size())
    , lost_(joints.size(), false)
  {
    status_.setStopCause(kestrel_controllers::RobotStopCause::NONE);
    for (std::size_t j = 0; j < joints.size(); ++j)
    {
      hardware_interface::JointStateHandle state(joints[j], &measured_[j], &velocity_[j], &effort_[j]);
      scaled_.registerHandle(
          kestrel_controllers::ScaledJointHandle(state, &command_[j], &scaling_, reports_status ? &status_ : nullptr));
    }
    speed_.registerHandle(kestrel_controllers::SpeedScalingHandle("speed_scaling_factor", &scaling_));
    registerInterface(&scaled_);
    registerInterface(&speed_);
  }

  ~SimulatedArm() override
  {
    running_ = false;
    if (loop_.joinable())
    {
      loop_.join();
    }
  }

  /// Starts `controller` (set up on this arm) on the loop thread and keeps updating it.
  void run(controller_interface::ControllerBase& controller)
  {
    controller_ = &controller;
    loop_ = std::thread([this] { loop(); });
  }

  /// Sets the speed scaling.
  void setScaling(double scaling)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    scaling_ = scaling;
  }

  /// The status its handles report; the program runs from the start.
  kestrel_controllers::RobotStatus& status()
  {
    return status_;
  }

  /// Makes joint `joint`'s measured position read NaN, or, with `lost` false, the true position again.
  void losePosition(std::size_t joint, bool lost = true)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    lost_[joint] = lost;
  }

  /// Stops joint `joint` where it is, or lets all move again for -1.
  void block(int joint)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    blocked_ = joint;
  }

  /// Between two cycles: stops the controller, moves the arm to `position` by hand and starts the controller
  /// again, as when the robot program stops and starts. Returns the index of the next cycle.
  std::size_t restartAt(const std::vector<double>& position)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    controller_->stopRequest(ros::Time::now());
    std::copy(position.begin(), position.end(), position_.begin());
    measure();
    controller_->startRequest(ros::Time::now());
    return cycles_.size();
  }

  /// Stops the controller between two cycles, as a controller manager's switch does; the loop goes on without it.
  void stop()
  {
    std::lock_guard<std::mutex> lock(mutex_);
    controller_->stopRequest(ros::Time::now());
  }

  /// Starts the stopped controller again between two cycles. Returns the index of the next cycle.
  std::size_t start()
  {
    std::lock_guard<std::mutex> lock(mutex_);
    measure();
    controller_->startRequest(ros::Time::now());
    return cycles_.size();
  }

  /// Moves the arm to `position` by hand between two cycles, leaving the controller alone.
  void moveTo(const std::vector<double>& position)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::copy(position.begin(), position.end(), position_.begin());
  }

  /// The cycles recorded so far.
  std::vector<Cycle> cycles() const
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return cycles_;
  }

  /// Waits until `done` holds for the cycles recorded so far, checking after every cycle; false when it still does
  /// not after `timeout` seconds. Tests wait for cycles, not for time, so that a loaded machine only slows them.
  bool waitUntil(const std::function<bool(const std::vector<Cycle>&)>& done, double timeout = 30.0) const
  {
    std::unique_lock<std::mutex> lock(mutex_);
    return cycled_.wait_for(lock, std::chrono::duration<double>(timeout), [&] { return done(cycles_); });
  }

  /// Waits until `count` cycles more than now have run; false after `timeout` seconds.
  bool waitForCycles(std::size_t count, double timeout = 30.0) const
  {
    const std::size_t until = cycles().size() + count;
    return waitUntil([until](const std::vector<Cycle>& cycles) { return cycles.size() >= until; }, timeout);
  }

  /// The measured positions now.
  std::vector<double> position() const
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return position_;
  }

private:
  /// What the handles read: the true positions, NaN for a lost one.
  void measure()
  {
    for (std::size_t j = 0; j < position_.size(); ++j)
    {
      measured_[j] = lost_[j] ? std::numeric_limits<double>::quiet_NaN() : position_[j];
    }
  }

  void loop()
  {
    const auto period = std::chrono::milliseconds(2);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      measure();
      controller_->startRequest(ros::Time::now());
    }
    auto next = std::chrono::steady_clock::now();
    while (running_)
    {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        const double dt = 0.002;
        measure();
        controller_->updateRequest(ros::Time::now(), ros::Duration(dt));
        const bool moving = status_.isProgramRunning();
        for (std::size_t j = 0; j < position_.size(); ++j)
        {
          const double reach = moving ? 2.0 * scaling_ * dt : 0.0;
          const double step = blocked_ == static_cast<int>(j) ? 0.0 : std::clamp(command_[j] - position_[j], -reach, reach);
          position_[j] += step;
          velocity_[j] = step / dt;
        }
        cycles_.push_back({ position_, command_ });
      }
      cycled_.notify_all();
      next += period;
      std::this_thread::sleep_until(next);
    }
  }

  std::vector<double> position_, measured_, velocity_, effort_, command_;
  std::vector<bool> lost_;
  double scaling_ = 1.0;
  kestrel_controllers::RobotStatus status_;
  int blocked_ = -1;
  kestrel_controllers::ScaledPositionJointInterface scaled_;
  kestrel_controllers::SpeedScalingInterface speed_;
  controller_interface::ControllerBase* controller_ = nullptr;
  mutable std::mutex mutex_;
  mutable std::condition_variable cycled_;
  std::vector<Cycle> cycles_;
  std::atomic<bool> running_{ true };
  std::thread loop_;
};

#endif  // KESTREL_CONTROLLERS_TEST_SIMULATED_ARM_H
