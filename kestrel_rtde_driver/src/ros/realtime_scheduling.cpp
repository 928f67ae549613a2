/*
 * Tries to give the calling thread the highest SCHED_FIFO priority and returns a record of how it
 * went. The attempt is made only on a kernel that reports itself as real-time; on another one the
 * thread keeps its scheduling and the record says why through its kernel flag. After the attempt
 * the policy and priority in force are asked back from the system, and that answer fills the
 * record.
 */
#include <kestrel_rtde_driver/ros/realtime_scheduling.h>

#include <ros/console.h>

#include <pthread.h>
#include <sched.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

namespace kestrel_driver
{
namespace
{
/// Reads the kernel's real-time flag: true for a first token that is a non-zero integer.
bool kernelIsRealtime()
{
  // On a kernel without this file the stream fails to open, the extraction fails too, and the
  // answer is false.
  std::ifstream realtime_file("/sys/kernel/realtime", std::ios::in);
  int flag = 0;
  return (realtime_file >> flag) && flag != 0;
}
}  // namespace

RealtimeScheduling setUpRealtimeScheduling()
{
  RealtimeScheduling result;
  result.reported = true;
  result.kernel_realtime = kernelIsRealtime();
  if (!result.kernel_realtime)
  {
    return result;
  }
  const int max_thread_priority = sched_get_priority_max(SCHED_FIFO);
  if (max_thread_priority == -1)
  {
    ROS_ERROR("Could not get maximum thread priority for main thread");
    result.problem = "the highest SCHED_FIFO priority is unknown";
    return result;
  }
  const pthread_t this_thread = pthread_self();
  sched_param params;
  params.sched_priority = max_thread_priority;
  int ret = pthread_setschedparam(this_thread, SCHED_FIFO, &params);
  // The pthread calls return the error number instead of setting errno, so ret itself goes to
  // strerror. There is no return here: the policy still in force is read and reported below.
  if (ret != 0)
  {
    ROS_ERROR_STREAM("Unsuccessful in setting main thread realtime priority. Error code: " << ret);
    result.problem = std::string("setting SCHED_FIFO ") + std::to_string(max_thread_priority) +
                     " failed: " + std::strerror(ret) +
                     (ret == EPERM ? " (no real-time priority allowed: rtprio in /etc/security/limits.conf)" : "");
  }
  int policy = 0;
  ret = pthread_getschedparam(this_thread, &policy, &params);
  if (ret != 0)
  {
    // On standard output, not through rosconsole, as the node has always written it.
    std::cout << "Couldn't retrieve real-time scheduling paramers" << std::endl;
  }
  if (policy == SCHED_FIFO)
  {
    ROS_INFO("Main thread: SCHED_FIFO OK");
  }
  else
  {
    ROS_ERROR("Main thread: Scheduling is NOT SCHED_FIFO!");
  }
  ROS_INFO_STREAM("Main thread priority is " << params.sched_priority);
  result.fifo = policy == SCHED_FIFO;
  result.priority = params.sched_priority;
  return result;
}
}  // namespace kestrel_driver
