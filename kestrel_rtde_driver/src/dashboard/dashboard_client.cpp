/*
 * Lets several threads send dashboard commands over one connection. request() checks the line,
 * queues it with a deadline and waits on a future; a single worker thread takes the requests in
 * order, runs each on the connection and fulfils its promise. The mutex guards the queue and the
 * stop flag, and is not held during an exchange with the robot.
 */
#include <kestrel_rtde_driver/dashboard/dashboard_client.h>
#include <kestrel_rtde_driver/dashboard/log_text.h>

#include <algorithm>

namespace kestrel_driver
{
namespace dashboard
{
// The thread starts within the initializer list and runs work() at once, so worker_ has to be
// declared after every member that work() uses.
DashboardClient::DashboardClient(const comm::SocketAddress& address, const std::chrono::milliseconds timeout)
  : connection_(address, timeout), timeout_(timeout), worker_(&DashboardClient::work, this)
{
}

DashboardClient::~DashboardClient()
{
  {
    // Setting the flag under the mutex keeps the worker from missing it between testing its
    // condition and going to sleep.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

namespace
{
/// Why `line` cannot go to the robot as one command; empty when it can.
std::string refusal(const std::string& line, const size_t max_length)
{
  if (line.empty())
  {
    return "refused: the request is empty";
  }
  if (line.size() > max_length)
  {
    return "refused: the request is " + std::to_string(line.size()) + " bytes long, more than the " +
           std::to_string(max_length) + " of a dashboard line";
  }
  // A line break would make two commands of one request, and the second answer would be taken for
  // that of the next request.
  if (line.find_first_of("\r\n") != std::string::npos)
  {
    return "refused: a request is one line, but this one holds a line break";
  }
  const auto control = std::find_if(line.begin(), line.end(), [](char c) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for control characters
    // without the cast; with it, UTF-8 text is let through.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
  if (control != line.end())
  {
    return "refused: the request holds the control character " + quotedText(std::string(1, *control)) + " at byte " +
           std::to_string(control - line.begin());
  }
  return std::string();
}
}  // namespace

DashboardReply DashboardClient::request(const std::string& line)
{
  const std::string refused = refusal(line, kMaxRequestLength);
  if (!refused.empty())
  {
    return { false, refused };
  }
  // Shared with the worker, since the caller may give up and return while the worker still has to
  // set the reply.
  auto pending = std::make_shared<Pending>();
  pending->line = line;
  pending->deadline = Clock::now() + timeout_;
  std::future<DashboardReply> reply = pending->reply.get_future();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_)
    {
      return { false, "not sent: the dashboard client is stopping" };
    }
    if (queue_.size() >= kMaxWaiting)
    {
      return { false, "not sent: " + std::to_string(kMaxWaiting) + " requests already wait for the robot" };
    }
    queue_.push_back(pending);
  }
  wake_.notify_one();
  // The worker answers by the deadline; the margin covers its hand-over.
  if (reply.wait_until(pending->deadline + std::chrono::milliseconds(100)) != std::future_status::ready)
  {
    return { false, "the robot did not answer " + quotedText(line) + " within " + connection_.timeoutText() };
  }
  return reply.get();
}

void DashboardClient::work()
{
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;)
  {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_)
    {
      break;
    }
    const std::shared_ptr<Pending> pending = queue_.front();
    queue_.pop_front();
    // Unlocked so that other callers can queue, or be refused, while this exchange waits for the
    // robot.
    lock.unlock();
    // The deadline runs from the call of request(), so time spent in the queue counts. A request
    // that is already late is not sent at all.
    if (Clock::now() >= pending->deadline)
    {
      pending->reply.set_value({ false, "not sent: the time-out of " + connection_.timeoutText() +
                                            " passed while earlier requests waited for the robot" });
    }
    else
    {
      pending->reply.set_value(connection_.request(pending->line, pending->deadline));
    }
    lock.lock();
  }
  // The lock is held again and stopping_ is set, so no request can join the queue any more.
  // Answering the rest spares their callers the wait until their deadlines.
  for (const std::shared_ptr<Pending>& pending : queue_)
  {
    pending->reply.set_value({ false, "not sent: the dashboard client stopped" });
  }
  queue_.clear();
}
}  // namespace dashboard
}  // namespace kestrel_driver
