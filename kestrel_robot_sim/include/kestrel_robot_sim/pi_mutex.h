#ifndef KESTREL_ROBOT_SIM_PI_MUTEX_H
#define KESTREL_ROBOT_SIM_PI_MUTEX_H

#include <pthread.h>

namespace kestrel_robot_sim
{
/// A mutex with priority inheritance: a thread holding it runs at the priority of the highest waiter, so the
/// real-time sample thread never waits behind a preempted ordinary thread. Usable with std::lock_guard.
class PiMutex
{
public:
  /// Real-time safe.
  PiMutex()
  {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
    pthread_mutex_init(&mutex_, &attributes);
    pthread_mutexattr_destroy(&attributes);
  }
  ~PiMutex()
  {
    pthread_mutex_destroy(&mutex_);
  }
  PiMutex(const PiMutex&) = delete;
  PiMutex& operator=(const PiMutex&) = delete;

  /// Waits for the holder, lending it the caller's priority: real-time safe while every holder holds it briefly.
  void lock()
  {
    pthread_mutex_lock(&mutex_);
  }
  /// Real-time safe.
  void unlock()
  {
    pthread_mutex_unlock(&mutex_);
  }

private:
  pthread_mutex_t mutex_;
};
}  // namespace kestrel_robot_sim

#endif
