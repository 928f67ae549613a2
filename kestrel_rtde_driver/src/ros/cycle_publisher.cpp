#include <kestrel_rtde_driver/ros/cycle_publisher.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>

namespace kestrel_driver
{
CyclePublisher::CyclePublisher() : stop_(false)
{
  sem_init(&handed_over_, 0, 0);
  thread_ = std::thread(&CyclePublisher::run, this);
}

CyclePublisher::~CyclePublisher()
{
  stop_.store(true);
  sem_post(&handed_over_);
  thread_.join();
  sem_destroy(&handed_over_);
}

void CyclePublisher::add(Topic& topic)
{
  std::lock_guard<std::mutex> lock(mutex_);
  topics_.push_back(&topic);
}

void CyclePublisher::remove(Topic& topic)
{
  std::lock_guard<std::mutex> lock(mutex_);
  topics_.erase(std::remove(topics_.begin(), topics_.end(), &topic), topics_.end());
}

void CyclePublisher::handOver()
{
  bool any = false;
  for (Topic* topic : topics_)
  {
    int ready = Topic::READY;
    any |= topic->state_.compare_exchange_strong(ready, Topic::QUEUED, std::memory_order_acq_rel);
  }
  if (any)
  {
    sem_post(&handed_over_);
  }
}

void CyclePublisher::run()
{
  // Below every normal thread: it runs on a free CPU or once the loop waits for its next sample.
  const sched_param no_priority{};
  pthread_setschedparam(pthread_self(), SCHED_BATCH, &no_priority);
  while (!stop_.load())
  {
    if (sem_wait(&handed_over_) != 0)
    {
      continue;  // EINTR
    }
    std::lock_guard<std::mutex> lock(mutex_);
    for (Topic* topic : topics_)
    {
      if (topic->state_.load(std::memory_order_acquire) == Topic::QUEUED)
      {
        topic->publish();
      }
    }
  }
}
}  // namespace kestrel_driver
