/*
 * Lets several threads ask the robot's dashboard over one connection. request() queues a line with
 * a promise and a deadline and blocks on the future; the worker thread takes the lines in order,
 * passes them to the connection and fulfils the promises. The mutex guards the queue and the stop
 * flag but is released during the exchange with the robot, so callers can queue meanwhile.
 */
#include <kestrel_rtde_driver/dashboard/dashboard_client.h>


namespace kestrel_driver
{
namespace dashboard
{
DashboardClient::DashboardClient(const comm::SocketAddress& address, const std::chrono::milliseconds timeout)
  : connection_(address, timeout), timeout_(timeout), worker_(&DashboardClient::work, this)
{
}

DashboardClient::~DashboardClient()
{
  {
    // Without the mutex the worker could test the flag, miss the notification and then sleep on,
    // leaving join() stuck.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

DashboardReply DashboardClient::request(const std::string& line)
{
  if (line.empty())
  {
    return { false, "refused: the request is empty" };
  }
  if (line.find_first_of("\r\n") != std::string::npos)
  {
    return { false, "refused: a request is one line, but this one holds a line break" };
  }
  auto pending = std::make_shared<Pending>();
  pending->line = line;
  // Time in the queue counts: with a time-out of 1 s, a line that waits 0.7 s has 0.3 s left for
  // the robot.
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
    return { false, "the robot did not answer \"" + line + "\" within " + connection_.timeoutText() };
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
    // Shared ownership keeps the promise alive for set_value() even when the caller has timed out
    // and left.
    const std::shared_ptr<Pending> pending = queue_.front();
    queue_.pop_front();
    lock.unlock();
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
  // No line can join the queue any more, since request() checks stopping_ under this same mutex;
  // callers still waiting get their answer at once.
  for (const std::shared_ptr<Pending>& pending : queue_)
  {
    pending->reply.set_value({ false, "not sent: the dashboard client stopped" });
  }
  queue_.clear();
}
}  // namespace dashboard
}  // namespace kestrel_driver
