#include <kestrel_rtde_driver/comm/tcp_socket.h>
#include <kestrel_rtde_driver/exceptions.h>
#include <kestrel_rtde_driver/kestrel/script_sender.h>

#include <ros/console.h>

namespace kestrel_driver
{
namespace
{
constexpr std::chrono::milliseconds kConnectTimeout{ 2000 };
constexpr std::chrono::milliseconds kSendTimeout{ 2000 };
/// How long the robot may take to read the end of the script and close its side.
constexpr std::chrono::milliseconds kCloseTimeout{ 1000 };

}  // namespace

ScriptSender::ScriptSender(const comm::SocketAddress& script_port) : address_(script_port)
{
}

void ScriptSender::deliver(const std::string& text) const
{
  if (text.empty())
  {
    throw KestrelException("Refused to send an empty script to " + address_.toString());
  }
  const comm::TcpSocket socket = comm::TcpSocket::connect(address_, kConnectTimeout);
  const size_t sent = socket.sendAll(reinterpret_cast<const uint8_t*>(text.data()), text.size(), kSendTimeout);
  if (sent != text.size())
  {
    throw KestrelException("Could not send the script to " + address_.toString() + ": " + std::to_string(sent) +
                           " of " + std::to_string(text.size()) + " bytes went out");
  }
  socket.shutdownSending();
  // Closing with bytes of the robot still unread would reset the connection and could cost it the script's end.
  if (!socket.awaitClose(kCloseTimeout))
  {
    ROS_DEBUG("The robot at %s did not close the script connection within %lld ms", address_.toString().c_str(),
              static_cast<long long>(kCloseTimeout.count()));
  }
}

bool ScriptSender::send(const std::string& text) const
{
  try
  {
    deliver(text);
    return true;
  }
  catch (const KestrelException& e)
  {
    ROS_ERROR("%s", e.what());
    return false;
  }
}
}  // namespace kestrel_driver
