#include <kestrel_rtde_driver/ros/cycle_publisher.h>

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace kestrel_driver
{
namespace
{
/// A loop slower than this has no pace worth following: the thread waits for each hand-over instead.
constexpr int64_t MAX_PACE_NS = 100 * 1000 * 1000;

int64_t steadyNowNs()
{
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

CyclePublisher::CyclePublisher() : handed_over_at_ns_(0), pace_ns_(0), stop_(false)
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
  // The pace is the loop's, taken at every call: a cycle whose topics were all still busy hands nothing over,
  // and spacing by the hand-overs alone would let the thread settle into serving every other cycle.
  const int64_t now = steadyNowNs();
  pace_ns_.store(now - handed_over_at_ns_.load(std::memory_order_relaxed), std::memory_order_relaxed);
  handed_over_at_ns_.store(now, std::memory_order_relaxed);
  bool any = false;
  for (Topic* topic : topics_)
  {
    int ready = Topic::READY;
    any |= topic->state_.compare_exchange_strong(ready, Topic::QUEUED, std::memory_order_acq_rel);
  }
  if (any)
  {
    // A system call only if the thread waits on the semaphore, not while it sleeps on its own clock.
    sem_post(&handed_over_);
  }
}

void CyclePublisher::sleepUntilNextHandOverDue() const
{
  const int64_t pace = pace_ns_.load(std::memory_order_relaxed);
  if (pace <= 0 || pace > MAX_PACE_NS)
  {
    return;
  }
  // A quarter of a period late: a sample that comes a little late still finds its hand-over served on time.
  const int64_t due = handed_over_at_ns_.load(std::memory_order_relaxed) + pace + pace / 4;
  const timespec until{ static_cast<time_t>(due / 1000000000), static_cast<long>(due % 1000000000) };
  while (!stop_.load() && clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR)
  {
  }
}

void CyclePublisher::run()
{
  // Below every normal thread: it runs on a free CPU or once the loop waits for its next sample.
  const sched_param no_priority{};
  pthread_setschedparam(pthread_self(), SCHED_BATCH, &no_priority);
  while (!stop_.load())
  {
    sleepUntilNextHandOverDue();
    if (sem_trywait(&handed_over_) != 0 && sem_wait(&handed_over_) != 0)
    {
      continue;  // EINTR
    }
    // Every queued topic goes out now: hand-overs that piled up are served by this round.
    while (sem_trywait(&handed_over_) == 0)
    {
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
