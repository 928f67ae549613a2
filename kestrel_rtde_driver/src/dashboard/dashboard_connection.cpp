/*
 * Carries out one dashboard request at a time over a TCP connection that it opens when needed.
 * request() makes sure of the connection, sends the line, then collects bytes in pending_ until a
 * whole line is there and checks it with answers(). Answers carry no mark of their request, so
 * whatever could put the two out of step drops the connection, and the next request starts on a
 * new one. There is no lock here: requests must come one after the other, as the client's worker
 * thread sends them.
 */
#include <kestrel_rtde_driver/dashboard/dashboard_answers.h>
#include <kestrel_rtde_driver/dashboard/dashboard_connection.h>
#include <kestrel_rtde_driver/dashboard/log_text.h>
#include <kestrel_rtde_driver/exceptions.h>

#include <ros/console.h>

#include <cstring>
#include <iomanip>
#include <sstream>

namespace kestrel_driver
{
namespace dashboard
{
namespace
{
// Time left until deadline, never negative. The cast cuts off fractions, so 0.4 ms left is 0 in
// milliseconds.
template <class Duration>
Duration until(const DashboardConnection::Clock::time_point deadline)
{
  const auto left = std::chrono::duration_cast<Duration>(deadline - DashboardConnection::Clock::now());
  return left.count() > 0 ? left : Duration(0);
}
}  // namespace

DashboardConnection::DashboardConnection(const comm::SocketAddress& address, const std::chrono::milliseconds timeout)
  : address_(address)
{
  std::ostringstream text;
  // Three significant digits: 1500 ms reads "1.5 s" and 1234 ms reads "1.23 s".
  text << std::setprecision(3) << std::chrono::duration<double>(timeout).count() << " s";
  timeout_text_ = text.str();
}

DashboardReply DashboardConnection::request(const std::string& line, const Clock::time_point deadline)
{
  std::string error;
  if (!ensureOpen(deadline, error))
  {
    return { false, error };
  }
  const std::string text = line + "\n";
  const size_t sent = socket_.sendAll(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                      until<std::chrono::microseconds>(deadline));
  // Part of the line may have gone out; on the same connection the next request would be joined to
  // it.
  if (sent != text.size())
  {
    drop("a request could not be sent");
    return { false, "could not send " + quotedText(line) + " to the robot's dashboard in time" };
  }
  for (;;)
  {
    // Looked for before waiting, as one read may bring the whole line. A line in several pieces
    // stays in pending_ over the rounds of this loop.
    const size_t end = pending_.find('\n');
    if (end != std::string::npos)
    {
      std::string answer = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      if (!answer.empty() && answer.back() == '\r')
      {
        answer.pop_back();
      }
      if (!answers(line, answer))
      {
        // Out of step with the robot: what else it sends must not pass for the answer to a later request.
        drop("an answer that does not answer the request");
        return { false, "unexpected answer from the robot to " + quotedText(line) + ": " + quotedText(answer) };
      }
      return { true, answer };
    }
    // Reached only without a line end in pending_, so the limit applies to an unfinished line.
    if (pending_.size() > kMaxAnswerLength)
    {
      drop("an answer line too long");
      return { false, "the robot's answer to " + quotedText(line) + " is longer than " + std::to_string(kMaxAnswerLength) +
                          " bytes" };
    }
    // The connection goes because a late answer would otherwise be read as the answer to the next
    // request.
    if (!socket_.waitReadable(until<std::chrono::nanoseconds>(deadline)))
    {
      drop("no answer in time");
      return { false, "the robot did not answer " + quotedText(line) + " within " + timeout_text_ };
    }
    if (!readAvailable(error))
    {
      return { false, error + " before it answered " + quotedText(line) };
    }
  }
}

// The client's calling threads read this too, without a lock; the text is set once, in the
// constructor.
const std::string& DashboardConnection::timeoutText() const
{
  return timeout_text_;
}

// Keeps the open connection if reading from it shows no end or failure, otherwise connects within
// the time left. A loss found here does not fail the request: error matters only when false is
// returned.
bool DashboardConnection::ensureOpen(const Clock::time_point deadline, std::string& error)
{
  // Lines that came unasked (none should) would pass for the next answer; an end of the stream means the robot
  // closed the connection since the last request.
  if (socket_.isOpen() && readAvailable(error))
  {
    pending_.clear();
    return true;
  }
  const auto left = until<std::chrono::milliseconds>(deadline);
  if (left.count() == 0)
  {
    error = "not sent: the time-out of " + timeout_text_ + " passed before the dashboard at " +
            address_.toString() + " could be connected again";
    return false;
  }
  try
  {
    socket_ = comm::TcpSocket::connect(address_, left);
  }
  catch (const KestrelException& e)
  {
    // Warns of the first failure in a row only; a successful connection resets the flag. The
    // caller gets the error text each time.
    if (!connect_failed_)
    {
      ROS_WARN("No connection to the robot's dashboard: %s; trying again with the next request", e.what());
    }
    connect_failed_ = true;
    error = e.what();
    return false;
  }
  ROS_INFO("Connected to the robot's dashboard at %s", address_.toString().c_str());
  connect_failed_ = false;
  pending_.clear();
  return true;
}

// Appends what has arrived to pending_ without waiting for more. False means that the connection
// was dropped and error says why.
bool DashboardConnection::readAvailable(std::string& error)
{
  uint8_t buffer[4096];
  // The bound keeps a stream without line ends from growing pending_ forever; it can pass the
  // limit by one buffer at most.
  while (pending_.size() <= kMaxAnswerLength)
  {
    const comm::ReadResult read = socket_.receive(buffer, sizeof(buffer));
    switch (read.status)
    {
      case comm::ReadResult::Status::DATA:
        pending_.append(reinterpret_cast<const char*>(buffer), read.size);
        // Nothing more is waiting, which saves a further receive().
        if (read.drained)
        {
          return true;
        }
        break;
      case comm::ReadResult::Status::NOTHING:
        return true;
      case comm::ReadResult::Status::CLOSED:
        drop("the robot closed it");
        error = "the robot closed the dashboard connection";
        return false;
      case comm::ReadResult::Status::FAILED:
        error = std::string("the dashboard connection failed: ") + std::strerror(read.error);
        drop(error);
        return false;
    }
  }
  return true;
}

// Logs only if a connection was open. Clearing pending_ keeps part of an old answer from being put
// in front of the first one on the next connection.
void DashboardConnection::drop(const std::string& why)
{
  if (socket_.isOpen())
  {
    ROS_WARN("Closed the connection to the robot's dashboard at %s: %s", address_.toString().c_str(), why.c_str());
  }
  socket_ = comm::TcpSocket();
  pending_.clear();
}
}  // namespace dashboard
}  // namespace kestrel_driver
