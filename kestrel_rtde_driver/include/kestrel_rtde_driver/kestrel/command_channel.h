#ifndef KESTREL_RTDE_DRIVER_KESTREL_COMMAND_CHANNEL_H
#define KESTREL_RTDE_DRIVER_KESTREL_COMMAND_CHANNEL_H

#include <kestrel_rtde_driver/comm/socket_address.h>
#include <kestrel_rtde_driver/comm/tcp_listener.h>
#include <kestrel_rtde_driver/comm/tcp_socket.h>
#include <kestrel_rtde_driver/kestrel/program_stop.h>
#include <kestrel_rtde_driver/log_throttle.h>
#include <kestrel_rtde_driver/priority_inheritance_mutex.h>
#include <kestrel_rtde_driver/types.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

namespace kestrel_driver
{
/// The watchdog that every command frame carries, in ms.
constexpr int32_t kCommandWatchdogMs = 100;

/// The channel that the control program takes its targets from. Accepts one connection at a time, from the
/// robot's address only; its presence is the program state, reported from the channel's own thread.
class CommandChannel
{
public:
  /// Listens on listen_address (port 0: the OS picks) for robot; on_program_state gets true when the program
  /// connects and false when it goes. Not real-time safe: listens and starts the channel's thread.
  CommandChannel(const comm::SocketAddress& listen_address, const comm::SocketAddress& robot,
                 std::function<void(bool)> on_program_state);
  /// Stops reporting, ends the program (mode -1) when it is connected and closes. Not real-time safe.
  ~CommandChannel();
  CommandChannel(const CommandChannel&) = delete;
  CommandChannel& operator=(const CommandChannel&) = delete;

  /// The port that the robot has to connect to. Real-time safe.
  uint16_t port() const;

  /// One frame that makes the robot follow positions; false when not connected or a position does not fit a
  /// frame (fitsCommandFrame). Real-time safe: allocates nothing; the lock is priority-inheriting, held by the
  /// channel's thread only to replace the connection.
  bool writeJointCommand(const vector6d_t& positions);
  /// One frame that makes the robot follow joint velocities (rad/s); false when not connected or a velocity is not
  /// finite or beyond the joint speed limit (withinJointSpeedLimit). Real-time safe, as writeJointCommand.
  bool writeJointVelocities(const vector6d_t& velocities);
  /// One keep-alive frame; false when not connected. Real-time safe, as writeJointCommand.
  bool writeKeepalive();
  /// How the connection last ended; set before the program-state report of that end. Real-time safe.
  ProgramStop lastStop() const;
  /// Whether a program is connected. Real-time safe.
  bool connected() const;
  /// Frames that went out whole: commands (anything but keep-alives and the end) and keep-alives. Real-time safe.
  uint64_t commandsSent() const;
  uint64_t keepalivesSent() const;

  /// Whether the program is connected, or its connection closed less than within ago; false after handBack
  /// until a program connects again. Real-time safe.
  bool programRanWithin(std::chrono::steady_clock::duration within) const;
  /// The node no longer controls the running program, which ends by its watchdog: it is the user's stop.
  /// Real-time safe.
  void handBack();
  /// Closes the program's connection, which a robot that went away without a word may have left open; the
  /// channel's thread reports the stop as usual, as ROBOT_LOST. Not real-time safe: shuts the socket down.
  void dropProgram();

private:
  using Frame = std::array<int32_t, 8>;

  /// Sends a frame whole within a short bound; a frame that does not go out whole drops the connection.
  bool send(const Frame& frame);
  /// The channel's thread: accepts, refuses and watches connections.
  void run();
  void acceptPending();
  void closeConnection(ProgramStop stop);
  void report(bool program_running) const;

  comm::TcpListener listener_;
  const comm::SocketAddress robot_;
  const std::function<void(bool)> on_program_state_;
  /// Guards connection_ against being replaced while a frame goes out; written only by the channel's thread.
  PriorityInheritanceMutex mutex_;
  comm::TcpSocket connection_;
  int wake_fd_;
  /// A frame could not be sent or the node dropped the program: the end that follows is a lost connection, not the
  /// robot's doing.
  std::atomic<bool> send_failed_;
  /// dropProgram closed the connection: the end that follows is the robot's loss.
  std::atomic<bool> dropped_;
  std::atomic<ProgramStop> last_stop_;
  std::atomic<bool> stop_;
  /// Whether a program is connected, and since when it is not (steady clock, ns).
  std::atomic<bool> connected_;
  std::atomic<bool> handed_back_;
  std::atomic<int64_t> disconnected_at_ns_;
  std::atomic<uint64_t> commands_sent_;
  std::atomic<uint64_t> keepalives_sent_;
  /// Refused connections, one line per peer host and kind; a port scan would otherwise flood the log.
  LogThrottle refusals_;
  std::thread thread_;
};
}  // namespace kestrel_driver

#endif
