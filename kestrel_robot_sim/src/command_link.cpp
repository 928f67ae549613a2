/*
 * Keeps one outgoing connection in step with the robot's command target. reconcile() opens or
 * closes it by comparing generations, onEvent() first completes the connect and then hands whole
 * frames to the robot, and end() reports a loss under the generation it belongs to.
 */
#include <kestrel_robot_sim/command_frame.h>
#include <kestrel_robot_sim/command_link.h>
#include <kestrel_robot_sim/log.h>
#include <kestrel_robot_sim/sockets.h>

#include <poll.h>

namespace kestrel_robot_sim
{
namespace
{
// A multiple of the frame size, so a full buffer holds only whole frames and decoding empties it.
constexpr size_t kMaxInput = 64 * kCommandFrameSize;
}

CommandLink::CommandLink(std::string local_address) : local_address_(std::move(local_address))
{
}

void CommandLink::reconcile(Robot& robot)
{
  const auto& wanted = robot.commandTarget();
  // A new generation replaces the connection even when host and port are unchanged.
  if (connection_ && (!wanted || wanted->generation != generation_))
  {
    logLine("command channel: closing the connection to %s: the program ended", connection_->peer().c_str());
    connection_.reset();
  }
  // The generation still matches after a failed or lost connection, so each target gets one
  // attempt and no retry.
  if (!wanted || wanted->generation == generation_)
  {
    return;
  }
  generation_ = wanted->generation;
  const std::string peer = wanted->host + ":" + std::to_string(wanted->port);
  std::string error;
  const int fd = connectFrom(local_address_, wanted->host, wanted->port, error);
  if (fd < 0)
  {
    logLine("command channel: cannot connect to %s from %s: %s", peer.c_str(), local_address_.c_str(), error.c_str());
    robot.commandEnded(generation_, "cannot connect to " + peer + ": " + error);
    return;
  }
  // An output bound of 0 makes this link receive-only.
  connection_ = std::make_unique<Connection>(fd, peer, 0);
  connecting_ = true;
}

int CommandLink::fd() const
{
  return connection_ ? connection_->fd() : -1;
}

short CommandLink::pollEvents() const
{
  return connecting_ ? POLLOUT : POLLIN;
}

size_t CommandLink::onEvent(short revents, Robot& robot)
{
  if (!connection_)
  {
    return 0;
  }
  if (connecting_)
  {
    const std::string error = connectResult(connection_->fd());
    if (!error.empty())
    {
      end(robot, "cannot connect to " + connection_->peer() + ": " + error);
      return 0;
    }
    connecting_ = false;
    logLine("command channel: connected to %s from %s", connection_->peer().c_str(), local_address_.c_str());
    return 0;
  }
  if (revents & (POLLIN | POLLHUP | POLLERR))
  {
    connection_->receive(kMaxInput);
  }
  std::string& in = connection_->input();
  // Rounds down to whole frames: with two and a half buffered, two are decoded and the half waits
  // for more bytes.
  const size_t whole = in.size() / kCommandFrameSize * kCommandFrameSize;
  for (size_t offset = 0; offset < whole; offset += kCommandFrameSize)
  {
    robot.commandFrame(generation_, decodeCommandFrame(reinterpret_cast<const uint8_t*>(in.data() + offset)));
  }
  in.erase(0, whole);
  // Checked after decoding, so frames received before the close still reach the robot ahead of the
  // end report.
  if (connection_->closed())
  {
    end(robot, connection_->peerClosed() ? "the driver closed the command connection" : connection_->closeReason());
  }
  return whole / kCommandFrameSize;
}

bool CommandLink::drop(Robot& robot)
{
  if (!connection_)
  {
    return false;
  }
  // Must come before end(), which destroys the connection.
  connection_->resetOnClose();
  end(robot, "command connection dropped from the dashboard");
  return true;
}

// The reason is taken by value because its source may be the connection destroyed here.
void CommandLink::end(Robot& robot, std::string reason)
{
  logLine("command channel: %s", reason.c_str());
  connection_.reset();
  connecting_ = false;
  robot.commandEnded(generation_, reason);
}
}  // namespace kestrel_robot_sim
