#ifndef KESTREL_RTDE_DRIVER_TEST_ROS_SIMULATED_ROBOT_H
#define KESTREL_RTDE_DRIVER_TEST_ROS_SIMULATED_ROBOT_H

#include <sys/types.h>

#include <string>
#include <vector>

/// The simulated robot as a child process on its own loopback address, and its dashboard.
class SimulatedRobot
{
public:
  /// Starts the simulator and waits until its dashboard answers; throws std::runtime_error when it does not.
  explicit SimulatedRobot(const std::string& address, const std::vector<std::string>& options = {});
  /// Interrupts the simulator and waits for it.
  ~SimulatedRobot();

  SimulatedRobot(const SimulatedRobot&) = delete;
  SimulatedRobot& operator=(const SimulatedRobot&) = delete;

  /// Sends one dashboard command; its answer line without the line end, or "" when the dashboard is unreachable.
  std::string dashboard(const std::string& command) const;

  const std::string& address() const
  {
    return address_;
  }

private:
  std::string address_;
  pid_t pid_;
};

#endif
