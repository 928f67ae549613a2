#ifndef KESTREL_RTDE_DRIVER_ROS_REALTIME_SCHEDULING_H
#define KESTREL_RTDE_DRIVER_ROS_REALTIME_SCHEDULING_H

#include <string>

namespace kestrel_driver
{
/// How the control loop's thread is scheduled, as its set-up found it.
struct RealtimeScheduling
{
  bool reported = false;         ///< the program that runs the loop set it up and said how it went
  bool kernel_realtime = false;  ///< the kernel says it is a real-time one (/sys/kernel/realtime)
  bool fifo = false;             ///< the thread runs SCHED_FIFO
  int priority = 0;              ///< its priority
  std::string problem;           ///< why it does not run SCHED_FIFO on a real-time kernel; empty otherwise
};

/// Raises the calling thread to the highest SCHED_FIFO priority on a real-time kernel, logging how it went; never
/// fails the caller. Not real-time safe: reads a file, logs.
RealtimeScheduling setUpRealtimeScheduling();
}  // namespace kestrel_driver

#endif
