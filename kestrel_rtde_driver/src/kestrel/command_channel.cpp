/*
 * Runs the TCP connection over which a control program on the robot receives joint commands as
 * frames of eight 32-bit words. The channel's own thread, in run(), accepts the program, notices
 * its end and reports both through the callback, while the write methods send frames from the
 * caller's thread. The mutex covers sends and each replacement of connection_; the thread itself
 * may look at connection_ without it, because only that thread replaces it. A failed send or
 * dropProgram() just shuts the socket down, which wakes the thread, and the thread then closes it
 * and records why.
 */
#include <kestrel_rtde_driver/comm/big_endian.h>
#include <kestrel_rtde_driver/exceptions.h>
#include <kestrel_rtde_driver/kestrel/command_channel.h>
#include <kestrel_rtde_driver/kestrel/joint_command_range.h>

#include <ros/console.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <mutex>

namespace kestrel_driver
{
namespace
{
/// The loop may wait this long for room in the socket; a frame that still does not fit drops the connection.
constexpr std::chrono::milliseconds kFrameSendTimeout{ 2 };
constexpr std::chrono::milliseconds kEndFrameTimeout{ 100 };

/// Reads what the robot sent, which this channel drops (the robot sends nothing on it), up to what follows: the
/// end of the stream, a failure or nothing more for now.
comm::ReadResult::Status drained(const comm::TcpSocket& connection)
{
  uint8_t discard[256];
  comm::ReadResult result;
  do
  {
    result = connection.receive(discard, sizeof(discard));
  } while (result.status == comm::ReadResult::Status::DATA);
  return result.status;
}

/// What the robot does with a frame.
enum class FrameMode : int32_t
{
  END = -1,
  IDLE = 0,
  FOLLOW = 1,
  FOLLOW_VELOCITY = 2
};

// Word 0 is the watchdog time in milliseconds, words 1 to 6 hold the joint values and word 7 the
// mode, which send() reads back to choose the counter.
std::array<int32_t, 8> frame(const FrameMode mode)
{
  return { kCommandWatchdogMs, 0, 0, 0, 0, 0, 0, static_cast<int32_t>(mode) };
}

/// A frame carrying values that fit it (fitsCommandFrame).
std::array<int32_t, 8> frame(const FrameMode mode, const vector6d_t& values)
{
  std::array<int32_t, 8> result = frame(mode);
  for (size_t i = 0; i < values.size(); ++i)
  {
    // Values go out as scaled integers, rounded rather than truncated: with a factor of 1000000,
    // 0.1234567 becomes 123457. The cast is undefined for a result outside int32_t, so the write
    // methods check the values first.
    result[i + 1] = static_cast<int32_t>(std::round(values[i] * kMicroRadiansPerRadian));
  }
  return result;
}

std::array<uint8_t, 32> encoded(const std::array<int32_t, 8>& frame)
{
  std::array<uint8_t, 32> bytes;
  for (size_t i = 0; i < frame.size(); ++i)
  {
    comm::writeBigEndian(frame[i], bytes.data() + 4 * i);
  }
  return bytes;
}
}  // namespace

CommandChannel::CommandChannel(const comm::SocketAddress& listen_address, const comm::SocketAddress& robot,
                               std::function<void(bool)> on_program_state)
  : listener_(listen_address.withPort(0))
  , robot_(robot)
  , on_program_state_(std::move(on_program_state))
  , wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
  , send_failed_(false)
  , dropped_(false)
  , last_stop_(ProgramStop::NONE)
  , stop_(false)
  , connected_(false)
  , handed_back_(false)
  , disconnected_at_ns_(std::numeric_limits<int64_t>::min())
  , commands_sent_(0)
  , keepalives_sent_(0)
{
  // Checked before the thread starts, as a constructor that throws while its std::thread member is
  // running would end the process.
  if (wake_fd_ < 0)
  {
    throw KestrelException("Could not create the command channel's wake-up event");
  }
  thread_ = std::thread(&CommandChannel::run, this);
}

CommandChannel::~CommandChannel()
{
  // The flag goes first, so that the woken thread sees it. The event is never read back, so poll()
  // cannot miss it. After join() the descriptor can be closed and connection_ used here without
  // the mutex.
  stop_ = true;
  eventfd_write(wake_fd_, 1);
  thread_.join();
  ::close(wake_fd_);
  if (connection_.isOpen())
  {
    const std::array<uint8_t, 32> bytes = encoded(frame(FrameMode::END));
    connection_.sendAll(bytes.data(), bytes.size(), kEndFrameTimeout);
  }
}

uint16_t CommandChannel::port() const
{
  return listener_.address().port();
}

bool CommandChannel::writeJointCommand(const vector6d_t& positions)
{
  if (!std::all_of(positions.begin(), positions.end(), fitsCommandFrame))
  {
    return false;
  }
  return send(frame(FrameMode::FOLLOW, positions));
}

bool CommandChannel::writeJointVelocities(const vector6d_t& velocities)
{
  if (!std::all_of(velocities.begin(), velocities.end(), withinJointSpeedLimit))
  {
    return false;
  }
  return send(frame(FrameMode::FOLLOW_VELOCITY, velocities));
}

bool CommandChannel::writeKeepalive()
{
  return send(frame(FrameMode::IDLE));
}

ProgramStop CommandChannel::lastStop() const
{
  return last_stop_;
}

bool CommandChannel::connected() const
{
  return connected_;
}

uint64_t CommandChannel::commandsSent() const
{
  return commands_sent_.load(std::memory_order_relaxed);
}

uint64_t CommandChannel::keepalivesSent() const
{
  return keepalives_sent_.load(std::memory_order_relaxed);
}

void CommandChannel::handBack()
{
  // Holds until the next program connects, when acceptPending() clears it. Meanwhile
  // programRanWithin() answers false even with the program still connected, so a lost robot
  // connection does not lead to the program being sent again.
  handed_back_ = true;
}

bool CommandChannel::programRanWithin(const std::chrono::steady_clock::duration within) const
{
  if (handed_back_)
  {
    return false;
  }
  if (connected_)
  {
    return true;
  }
  // closeConnection() stores the time before it clears connected_, so a false connected_ here
  // comes with the time of that disconnection. The minimum value means that no program has
  // disconnected yet, and it is tested first because subtracting it would overflow.
  const int64_t since = disconnected_at_ns_;
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
  return since != std::numeric_limits<int64_t>::min() &&
         now - since < std::chrono::duration_cast<std::chrono::nanoseconds>(within).count();
}

void CommandChannel::dropProgram()
{
  std::lock_guard<PriorityInheritanceMutex> lock(mutex_);
  if (connection_.isOpen())
  {
    // The robot did not end it: the end that follows is the robot's loss.
    send_failed_ = true;
    dropped_ = true;
    // Shut down and not closed: the thread may be polling the descriptor, and closing is left to
    // closeConnection().
    connection_.shutdown();
  }
}

bool CommandChannel::send(const Frame& frame)
{
  const std::array<uint8_t, 32> bytes = encoded(frame);
  std::lock_guard<PriorityInheritanceMutex> lock(mutex_);
  if (!connection_.isOpen())
  {
    return false;
  }
  // A frame sent in part counts as failed. Any further frame would start in the middle of it for
  // the reader, so the connection is shut down instead of being used again.
  if (connection_.sendAll(bytes.data(), bytes.size(), kFrameSendTimeout) == bytes.size())
  {
    // The mode is the frame's last word.
    if (frame.back() == static_cast<int32_t>(FrameMode::IDLE))
    {
      keepalives_sent_.fetch_add(1, std::memory_order_relaxed);
    }
    else if (frame.back() != static_cast<int32_t>(FrameMode::END))
    {
      commands_sent_.fetch_add(1, std::memory_order_relaxed);
    }
    return true;
  }
  // EPIPE: the robot had ended the stream before the frame failed, as a program that ends on the robot does; any
  // other failure is a lost connection. The channel's thread sees the connection end and reports it.
  if (errno != EPIPE)
  {
    send_failed_ = true;
  }
  connection_.shutdown();
  return false;
}

void CommandChannel::run()
{
  while (!stop_)
  {
    pollfd entries[3] = { { wake_fd_, POLLIN, 0 }, { listener_.fd(), POLLIN, 0 }, { connection_.fd(), POLLIN, 0 } };
    const LogThrottle::Clock::time_point due = refusals_.nextDue();
    // The wait is rounded up: a line due in 2.6 ms gives 2 + 1 = 3, where 2 would wake the thread
    // too early and make it loop without writing anything. An overdue line gives 0, and no pending
    // line gives -1, which waits without limit.
    const int timeout_ms =
        due == LogThrottle::Clock::time_point::max() ?
            -1 :
            static_cast<int>(std::max<int64_t>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(due - LogThrottle::Clock::now()).count() + 1));
    const int ready = poll(entries, connection_.isOpen() ? 3 : 2, timeout_ms);
    refusals_.flushDue();
    if (ready <= 0 || stop_)
    {
      continue;
    }
    // A program that ends and its successor that connects in the same moment: the end goes first.
    if (connection_.isOpen() && entries[2].revents != 0)
    {
      // A CLOSED stream alone does not prove that the program ended by itself, because the
      // channel's own shutdown() can lead to it too; send_failed_ tells the two apart. NOTHING
      // means that only stray bytes came, and the program stays connected.
      const comm::ReadResult::Status end = drained(connection_);
      if (end == comm::ReadResult::Status::CLOSED && !send_failed_)
      {
        closeConnection(ProgramStop::ENDED_ON_ROBOT);
      }
      else if (end != comm::ReadResult::Status::NOTHING)
      {
        closeConnection(dropped_ ? ProgramStop::ROBOT_LOST : ProgramStop::CONNECTION_LOST);
      }
    }
    if (entries[1].revents != 0)
    {
      acceptPending();
    }
  }
}

void CommandChannel::acceptPending()
{
  comm::SocketAddress peer;
  for (comm::TcpSocket socket = listener_.accept(peer); socket.isOpen(); socket = listener_.accept(peer))
  {
    if (!peer.sameHost(robot_))
    {
      refusals_.write(LogLevel::WARN, "Refused a command connection from " + peer.host() + ": only the robot at " +
                                          robot_.host() + " may connect");
    }
    else if (connection_.isOpen())
    {
      refusals_.write(LogLevel::WARN, "Refused a second command connection from " + peer.host() +
                                          " while the control program is connected");
    }
    else
    {
      {
        // Both flags are reset together with the new socket, under the lock, so the reset cannot
        // wipe out the send_failed_ of a send() that fails on that socket.
        std::lock_guard<PriorityInheritanceMutex> lock(mutex_);
        connection_ = std::move(socket);
        send_failed_ = false;
        dropped_ = false;
      }
      handed_back_ = false;
      last_stop_ = ProgramStop::NONE;
      connected_ = true;
      ROS_INFO("Control program connected from %s", peer.toString().c_str());
      report(true);
    }
  }
}

void CommandChannel::closeConnection(const ProgramStop stop)
{
  {
    // Closed outside the lock, which the control loop may be waiting for.
    comm::TcpSocket closed;
    {
      std::lock_guard<PriorityInheritanceMutex> lock(mutex_);
      closed = std::move(connection_);
    }
  }
  disconnected_at_ns_ =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
  connected_ = false;
  last_stop_ = stop;
  if (stop == ProgramStop::ENDED_ON_ROBOT)
  {
    ROS_INFO("Control program disconnected: the program ended on the robot");
  }
  else if (stop == ProgramStop::ROBOT_LOST)
  {
    ROS_ERROR("Control program disconnected: dropped with the lost connection to the robot");
  }
  else
  {
    ROS_ERROR("Control program disconnected: the command connection was lost");
  }
  report(false);
}

void CommandChannel::report(const bool program_running) const
{
  if (!on_program_state_)
  {
    return;
  }
  // This runs on the channel's thread, where an escaping exception would end the whole process.
  try
  {
    on_program_state_(program_running);
  }
  catch (const std::exception& e)
  {
    ROS_ERROR("The program-state callback failed: %s", e.what());
  }
}
}  // namespace kestrel_driver
