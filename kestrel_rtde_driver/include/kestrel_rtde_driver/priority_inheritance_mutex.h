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
  /// Real-time safe.
  PriorityInheritanceMutex();
  /// Real-time safe.
  ~PriorityInheritanceMutex();
  PriorityInheritanceMutex(const PriorityInheritanceMutex&) = delete;
  PriorityInheritanceMutex& operator=(const PriorityInheritanceMutex&) = delete;

  /// Real-time safe while every holder holds it briefly: waits for the holder, which runs at the waiter's priority.
  void lock();
  /// Real-time safe.
  void unlock();

private:
  pthread_mutex_t mutex_;
};
}  // namespace kestrel_driver

#endif
