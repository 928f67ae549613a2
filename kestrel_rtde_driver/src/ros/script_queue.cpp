/*
 * Hands scripts from push() to a thread of its own that sends them in order of arrival. The mutex
 * is released during the send, so a slow send does not hold up push(). A full queue drops the new
 * script and counts it.
 */
#include <kestrel_rtde_driver/ros/script_queue.h>

#include <ros/console.h>

#include <utility>

namespace kestrel_driver
{
ScriptQueue::ScriptQueue(std::function<void(const std::string&)> send, std::size_t capacity)
  : send_(std::move(send)), capacity_(capacity), thread_([this] { run(); })
{
}

ScriptQueue::~ScriptQueue()
{
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void ScriptQueue::push(std::string script)
{
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (waiting_.size() >= capacity_)
    {
      ++dropped_;
      return;
    }
    waiting_.push_back(std::move(script));
  }
  wake_.notify_one();
}

void ScriptQueue::run()
{
  std::unique_lock<std::mutex> lock(mutex_);
  while (true)
  {
    wake_.wait(lock, [this] { return closing_ || !waiting_.empty(); });
    if (closing_)
    {
      // Scripts still waiting at destruction are not sent.
      return;
    }
    std::string script = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
    send_(script);
    lock.lock();
    // Reported once the queue has drained, so a burst gives one warning with the total.
    if (waiting_.empty() && dropped_ > 0)
    {
      ROS_WARN_STREAM("Dropped " << dropped_ << " script_command message(s) that came while " << capacity_
                                 << " others waited to be sent to the robot.");
      dropped_ = 0;
    }
  }
}
}  // namespace kestrel_driver
