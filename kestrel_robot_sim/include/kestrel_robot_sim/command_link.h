#ifndef KESTREL_ROBOT_SIM_COMMAND_LINK_H
#define KESTREL_ROBOT_SIM_COMMAND_LINK_H

#include <kestrel_robot_sim/connection.h>
#include <kestrel_robot_sim/robot.h>

#include <cstdint>
#include <memory>
#include <string>

namespace kestrel_robot_sim
{
/// The control program's connection to the driver's command port: opened from the robot's own address when a
/// program starts, closed when it ends, its frames handed to the robot. Not thread-safe: callers serialise calls.
class CommandLink
{
public:
  /// Connections leave from local_address, so that the driver sees the robot's address. Not real-time safe.
  explicit CommandLink(std::string local_address);

  /// Opens or closes the connection to match what the robot's program wants. Not real-time safe.
  void reconcile(Robot& robot);
  /// The socket to poll, -1 when there is none. Real-time safe.
  int fd() const;
  /// The poll events to wait for. Real-time safe.
  short pollEvents() const;
  /// Completes the connect, reads frames, notices the driver closing; the number of whole frames read. Not real-time
  /// safe.
  size_t onEvent(short revents, Robot& robot);
  /// Closes the connection from the robot's side, which ends the program; false when none is open. Not real-time safe.
  bool drop(Robot& robot);

private:
  void end(Robot& robot, std::string reason);

  std::string local_address_;
  std::unique_ptr<Connection> connection_;
  uint64_t generation_ = 0;  ///< the program start that the connection belongs to
  bool connecting_ = false;
};
}  // namespace kestrel_robot_sim

#endif
