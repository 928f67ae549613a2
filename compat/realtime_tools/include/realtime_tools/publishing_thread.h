#ifndef REALTIME_TOOLS_PUBLISHING_THREAD_H
#define REALTIME_TOOLS_PUBLISHING_THREAD_H

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace realtime_tools
{
/// The thread that sends the messages handed to the process's RealtimePublishers, shared by all of them.
///
/// It polls rather than waiting to be woken, so that a hand-over costs the real-time thread no system call. It
/// follows the pace at which messages arrive: after it found one, it sleeps until shortly before the next is due
/// and then looks every eighth of a period, so that a loop at a steady rate costs it about one wake-up per cycle
/// however many publishers the loop fills; when nothing comes for two periods, it looks less and less often (up
/// to every 20 ms). One thread for all keeps those wake-ups from multiplying by the number of publishers. It runs
/// under SCHED_BATCH: it does not preempt the loop, but runs on a free CPU or once the loop has blocked again.
class PublishingThread
{
public:
  /// A publisher that the thread serves.
  class Client
  {
  public:
    virtual ~Client() = default;
    /// Sends the handed-over message if there is one that can be taken without waiting; true if there was one.
    virtual bool publishHandedOver() = 0;
  };

  /// The process's thread, started for the first client and ended once the last one has let go of it.
  static std::shared_ptr<PublishingThread> shared()
  {
    static std::mutex mutex;
    static std::weak_ptr<PublishingThread> current;
    std::lock_guard<std::mutex> guard(mutex);
    std::shared_ptr<PublishingThread> thread = current.lock();
    if (!thread)
    {
      thread.reset(new PublishingThread);
      current = thread;
    }
    return thread;
  }

  /// Stops and joins the thread.
  ~PublishingThread()
  {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  PublishingThread(const PublishingThread&) = delete;
  PublishingThread& operator=(const PublishingThread&) = delete;

  /// Serves client from now on.
  void add(Client& client)
  {
    std::lock_guard<std::mutex> guard(mutex_);
    clients_.push_back(&client);
    // A new client may hand over at once: the next look comes soon, whatever the thread waited for.
    next_poll_ = std::min(next_poll_, Clock::now() + PROBE_STEP);
    wake_.notify_one();
  }

  /// Serves client no more; waits for a publication under way.
  void remove(Client& client)
  {
    std::lock_guard<std::mutex> guard(mutex_);
    clients_.erase(std::remove(clients_.begin(), clients_.end(), &client), clients_.end());
  }

private:
  using Clock = std::chrono::steady_clock;

  /// The finest step between two looks: below it the kernel's timer slack decides anyway.
  static constexpr Clock::duration MIN_STEP = std::chrono::microseconds(50);
  /// The step while no pace is known yet.
  static constexpr Clock::duration PROBE_STEP = std::chrono::milliseconds(1);
  /// The longest step, while nothing is handed over.
  static constexpr Clock::duration IDLE_STEP = std::chrono::milliseconds(20);
  /// Messages further apart than this have no pace worth following.
  static constexpr Clock::duration MAX_PACE = std::chrono::milliseconds(100);

  PublishingThread() : thread_(&PublishingThread::run, this)
  {
  }

  /// The step between two looks while a message is due.
  Clock::duration step() const
  {
    return std::max(pace_ / 8, MIN_STEP);
  }

  /// Looks for handed-over messages until stopped.
  void run()
  {
    const sched_param no_priority{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &no_priority);
    std::unique_lock<std::mutex> lock(mutex_);
    next_poll_ = Clock::now() + PROBE_STEP;
    while (true)
    {
      wake_.wait_until(lock, next_poll_, [this] { return stop_ || Clock::now() >= next_poll_; });
      if (stop_)
      {
        return;
      }
      const Clock::time_point now = Clock::now();
      bool found = false;
      for (Client* client : clients_)
      {
        found |= client->publishHandedOver();
      }
      next_poll_ = found ? afterFound(now) : afterEmpty(now);
    }
  }

  /// When to look next after a look at now that found a message.
  Clock::time_point afterFound(const Clock::time_point now)
  {
    const Clock::duration since = now - last_found_;
    const bool followed = pace_ > Clock::duration::zero() && since < 2 * pace_;
    const bool at_first_look = empty_looks_ == 0;
    if (followed && at_first_look)
    {
      // The message may have waited for this look: the next look comes a little sooner.
      pace_ -= pace_ / 64;
    }
    else if (followed)
    {
      // The message came between the look before and this one: since is the pace within a step.
      pace_ += (since - pace_) / 4;
    }
    else
    {
      // A first message, or the first after a gap: the next one, looked for at the probe step, shows the pace.
      pace_ = probing_ && since <= MAX_PACE ? since : Clock::duration::zero();
    }
    probing_ = pace_ == Clock::duration::zero();
    last_found_ = now;
    empty_looks_ = 0;
    idle_step_ = PROBE_STEP;
    return now + (probing_ ? PROBE_STEP : pace_ - step() / 4);
  }

  /// When to look next after a look at now that found nothing.
  Clock::time_point afterEmpty(const Clock::time_point now)
  {
    ++empty_looks_;
    if (pace_ > Clock::duration::zero() && now - last_found_ < 2 * pace_)
    {
      return now + step();
    }
    if (probing_ && now - last_found_ < MAX_PACE)
    {
      return now + PROBE_STEP;
    }
    // Nothing comes: look less and less often.
    pace_ = Clock::duration::zero();
    probing_ = false;
    idle_step_ = std::min(2 * idle_step_, IDLE_STEP);
    return now + idle_step_;
  }

  /// Guards clients_, stop_ and next_poll_; held while the thread publishes.
  std::mutex mutex_;
  /// Cuts a sleep short for a new client or for stopping.
  std::condition_variable wake_;
  std::vector<Client*> clients_;
  bool stop_ = false;
  Clock::time_point next_poll_ = Clock::time_point::max();
  /// The thread's own: the pace of the messages (zero while unknown), the last look that found one, the looks
  /// since then that found none, whether the pace is being measured and the step while nothing comes.
  Clock::duration pace_ = Clock::duration::zero();
  Clock::time_point last_found_;
  int empty_looks_ = 0;
  bool probing_ = false;
  Clock::duration idle_step_ = PROBE_STEP;
  std::thread thread_;
};

}  // namespace realtime_tools

#endif  // REALTIME_TOOLS_PUBLISHING_THREAD_H
