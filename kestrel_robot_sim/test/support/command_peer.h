#ifndef KESTREL_ROBOT_SIM_PROBE_COMMAND_PEER_H
#define KESTREL_ROBOT_SIM_PROBE_COMMAND_PEER_H

#include <array>
#include <cstdint>
#include <string>

namespace probe
{
/// The driver's end of the command channel: listens on a free port, accepts the robot, sends frames.
class CommandPeer
{
public:
  /// Listens on address with a port that the system picks.
  explicit CommandPeer(const std::string& address = "127.0.0.1");
  ~CommandPeer();
  CommandPeer(const CommandPeer&) = delete;
  CommandPeer& operator=(const CommandPeer&) = delete;

  /// The listening port.
  uint16_t port() const
  {
    return port_;
  }
  /// Accepts the robot's connection; the robot's address, "" on time-out.
  std::string accept(int timeout_ms = 3000);
  /// Sends one frame: watchdog, positions in rad or velocities in rad/s (rounded to millionths), mode.
  bool sendFrame(int32_t watchdog_ms, const std::array<double, 6>& q, int32_t mode);
  /// Sends raw bytes.
  bool sendRaw(const std::string& bytes);
  /// True when the robot closes the connection within timeout_ms.
  bool closedByRobot(int timeout_ms = 3000);
  /// Closes the accepted connection (the driver's side ends the program).
  void closeConnection();

private:
  int listen_fd_ = -1;
  int fd_ = -1;
  uint16_t port_ = 0;
};
}  // namespace probe

#endif
