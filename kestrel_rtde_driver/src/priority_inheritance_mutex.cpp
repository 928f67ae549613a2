/*
 * Wraps a pthread mutex with priority inheritance: a thread that holds it runs at the priority of
 * its highest waiter, so a medium-priority thread cannot keep a high-priority one waiting behind a
 * low-priority holder.
 */
#include <kestrel_rtde_driver/priority_inheritance_mutex.h>

namespace kestrel_driver
{
PriorityInheritanceMutex::PriorityInheritanceMutex()
{
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
  pthread_mutex_init(&mutex_, &attributes);
  pthread_mutexattr_destroy(&attributes);
}

PriorityInheritanceMutex::~PriorityInheritanceMutex()
{
  pthread_mutex_destroy(&mutex_);
}

void PriorityInheritanceMutex::lock()
{
  pthread_mutex_lock(&mutex_);
}

void PriorityInheritanceMutex::unlock()
{
  pthread_mutex_unlock(&mutex_);
}
}  // namespace kestrel_driver
