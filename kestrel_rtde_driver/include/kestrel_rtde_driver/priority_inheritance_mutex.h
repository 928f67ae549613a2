#ifndef KESTREL_RTDE_DRIVER_PRIORITY_INHERITANCE_MUTEX_H
#define KESTREL_RTDE_DRIVER_PRIORITY_INHERITANCE_MUTEX_H

#include <pthread.h>

namespace kestrel_driver
{
/// A mutex that lends the priority of a waiting real-time thread to the thread holding it, so that the control
/// loop never waits behind a thread that cannot run. Usable with std::lock_guard.
class PriorityInheritanceMutex
{
public:
  PriorityInheritanceMutex();
  ~PriorityInheritanceMutex();
  PriorityInheritanceMutex(const PriorityInheritanceMutex&) = delete;
  PriorityInheritanceMutex& operator=(const PriorityInheritanceMutex&) = delete;

  void lock();
  void unlock();

private:
  pthread_mutex_t mutex_;
};
}  // namespace kestrel_driver

#endif
