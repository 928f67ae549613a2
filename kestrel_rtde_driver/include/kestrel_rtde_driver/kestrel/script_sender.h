#ifndef KESTREL_RTDE_DRIVER_KESTREL_SCRIPT_SENDER_H
#define KESTREL_RTDE_DRIVER_KESTREL_SCRIPT_SENDER_H

#include <kestrel_rtde_driver/comm/socket_address.h>

#include <string>

namespace kestrel_driver
{
/// Sends script texts to the robot's script port, one connection per text, so callers on several threads
/// never share a connection.
class ScriptSender
{
public:
  /// Not real-time safe: copies the address.
  explicit ScriptSender(const comm::SocketAddress& script_port);

  /// Delivers text whole; KestrelException naming the port and what failed otherwise. Not real-time safe:
  /// connects and blocks on the robot.
  void deliver(const std::string& text) const;
  /// As deliver, but logs a failure and returns false. Not real-time safe, as deliver.
  bool send(const std::string& text) const;

private:
  const comm::SocketAddress address_;
};
}  // namespace kestrel_driver

#endif
