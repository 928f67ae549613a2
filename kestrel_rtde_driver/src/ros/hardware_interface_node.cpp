#include <kestrel_rtde_driver/comm/wait_interrupt.h>
#include <kestrel_rtde_driver/ros/hardware_interface.h>
#include <kestrel_rtde_driver/ros/realtime_scheduling.h>

#include <controller_manager/controller_manager.h>
#include <ros/ros.h>
#include <ros/xmlrpc_manager.h>

#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <mutex>
#include <thread>

std::unique_ptr<kestrel_driver::HardwareInterface> g_hw_interface;

namespace
{
// The signal handler only records; the interrupt thread does the work, outside the signal context.
sem_t g_interrupt;
// Set by the handler on the interrupt thread, read by the main thread: an atomic, which is lock-free and so
// may be written from a signal handler.
std::atomic<int> g_interrupt_signum{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler writes g_interrupt_signum");

/// Keeps the main thread's uses of the hardware interface (init, one cycle, the shutdown) and its destruction on
/// interrupt apart.
class HardwareUseGate
{
public:
  /// Main thread, before a use: false once the interrupt path has taken the hardware interface over.
  bool enter()
  {
    // Tested before locking too: the main thread relocks at once after each cycle, and at real-time priority it
    // would otherwise always win the mutex over the waiting interrupt path.
    if (closing_)
    {
      return false;
    }
    mutex_.lock();
    if (closing_)
    {
      mutex_.unlock();
      return false;
    }
    return true;
  }

  /// Main thread, after a use.
  void leave()
  {
    mutex_.unlock();
  }

  /// Interrupt path: admits no further use and waits for the one under way to end; the gate stays closed.
  void close()
  {
    closing_ = true;
    mutex_.lock();
  }

private:
  std::mutex mutex_;
  std::atomic<bool> closing_{ false };
};

HardwareUseGate g_gate;

/// Main thread, before a use of the hardware interface; once the interrupt path owns it, waits for the process to
/// end instead.
void enterOrPark()
{
  while (!g_gate.enter())
  {
    std::this_thread::sleep_for(std::chrono::hours(1));
  }
}

/// Main thread, after a cycle: once a signal came the driver's waits return at once, so the loop, which must go on
/// until the interrupt path has stopped the callbacks (a controller switch waits for it), paces itself instead.
void paceAfterInterrupt()
{
  if (g_interrupt_signum != 0)
  {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

/// Main thread, holding the gate: a failure that a signal caused is the interrupt path's to report.
void parkIfInterrupted()
{
  if (g_interrupt_signum != 0)
  {
    g_gate.leave();
    for (;;)
    {
      std::this_thread::sleep_for(std::chrono::hours(1));
    }
  }
}

/// Ends the process after a failure on the main thread, with no callback left running.
[[noreturn]] void failAndExit(ros::AsyncSpinner& spinner, const std::string& message,
                              const ros::console::Level level = ros::console::levels::Error)
{
  parkIfInterrupted();
  ROS_LOG_STREAM(level, ROSCONSOLE_DEFAULT_NAME, message);
  // A switch request waits for the loop, which runs no more; a ROS shutdown releases it.
  ros::shutdown();
  spinner.stop();
  std::exit(1);
}

/// The signals that end the node through signalHandler, for the signal masks.
sigset_t interruptSignal()
{
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

/// The exit status after signum: the number itself for SIGINT, as the node always did, and the shell's 128 +
/// number for SIGTERM, which service managers expect.
int exitStatusAfter(const int signum)
{
  return signum == SIGTERM ? 128 + signum : signum;
}

std::atomic<bool> g_shutdown_logged{ false };

/// Logs the end of an orderly shutdown, once.
void logShuttingDown()
{
  if (!g_shutdown_logged.exchange(true))
  {
    ROS_INFO_NAMED("hardware_interface", "Shutting down.");
  }
}

/// The logger of the ROS client library, whose lines the shutdown request repeats.
const char* const kRoscppLogger = ROSCONSOLE_ROOT_LOGGER_NAME ".roscpp";

/// The ROS shutdown request (rosnode kill, a node of the same name): roscpp's own handling, its two lines on its
/// own logger and level included, with the node's last line after them, since the ROS client library shuts the
/// logging down before the loop notices the request.
void shutdownRequested(XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result)
{
  if (params.getType() == XmlRpc::XmlRpcValue::TypeArray && params.size() > 1)
  {
    const std::string reason = params[1];
    ROS_LOG(ros::console::levels::Warn, kRoscppLogger, "Shutdown request received.");
    ROS_LOG(ros::console::levels::Warn, kRoscppLogger, "Reason given for shutdown: [%s]", reason.c_str());
    logShuttingDown();
    ros::requestShutdown();
  }
  result = ros::xmlrpc::responseInt(1, "", 0);
}

/// The interrupt path: the message, no callback, no cycle, the hardware interface destroyed, the signal number.
/// The spinner is a copy that shares main's threads, so it outlives main's own during a concurrent shutdown.
void waitForInterrupt(ros::AsyncSpinner spinner)
{
  const sigset_t interrupt = interruptSignal();
  pthread_sigmask(SIG_UNBLOCK, &interrupt, nullptr);
  while (sem_wait(&g_interrupt) != 0 && errno == EINTR)
  {
  }
  const int signum = g_interrupt_signum;
  std::cout << "Interrupt signal (" << signum << ") received." << std::endl;
  // The spinner goes first: a switch request waits for the loop to carry it out.
  spinner.stop();
  g_gate.close();
  g_hw_interface.reset();
  // roscpp's threads end before exit destroys the objects that they use.
  ros::shutdown();
  std::exit(exitStatusAfter(signum));
}

/// Steady-clock time since the previous call's reading, which it replaces.
ros::Duration elapsedSince(std::chrono::steady_clock::time_point& stopwatch_last)
{
  const std::chrono::steady_clock::time_point stopwatch_now = std::chrono::steady_clock::now();
  ros::Duration period;
  period.fromSec(std::chrono::duration<double>(stopwatch_now - stopwatch_last).count());
  stopwatch_last = stopwatch_now;
  return period;
}
}  // namespace

void signalHandler(int signum)
{
  g_interrupt_signum = signum;
  // Connecting, the handshake and reconnecting give up at once, so that the interrupt path need not wait.
  kestrel_driver::comm::interruptWaits();
  sem_post(&g_interrupt);
}

int main(int argc, char** argv)
{
  // SIGINT and SIGTERM reach the interrupt thread alone: every other thread, roscpp's too, inherits them blocked,
  // so that a signal never breaks off one of their system calls (init's parameter reads would fail). One that
  // comes earlier waits until the handler is in place.
  const sigset_t interrupt = interruptSignal();
  pthread_sigmask(SIG_BLOCK, &interrupt, nullptr);
  ros::init(argc, argv, "kestrel_hardware_interface");
  ros::AsyncSpinner spinner(2);
  spinner.start();

  ros::NodeHandle nh;
  ros::NodeHandle nh_priv("~");
  ros::XMLRPCManager::instance()->unbind("shutdown");
  ros::XMLRPCManager::instance()->bind("shutdown", shutdownRequested);

  sem_init(&g_interrupt, 0, 0);
  signal(SIGINT, signalHandler);
  signal(SIGTERM, signalHandler);
  std::thread(waitForInterrupt, spinner).detach();

  ros::Time timestamp;
  ros::Duration period;
  std::chrono::steady_clock::time_point stopwatch_last = std::chrono::steady_clock::now();

  enterOrPark();
  g_hw_interface.reset(new kestrel_driver::HardwareInterface);
  bool initialized = false;
  try
  {
    initialized = g_hw_interface->init(nh, nh_priv);
  }
  catch (const std::exception& e)
  {
    failAndExit(spinner, e.what());
  }
  if (!initialized)
  {
    failAndExit(spinner, "Could not correctly initialize robot. Exiting");
  }
  ROS_DEBUG("initialized hw interface");
  controller_manager::ControllerManager cm(g_hw_interface.get(), nh);

  timestamp = ros::Time::now();
  period = elapsedSince(stopwatch_last);
  g_hw_interface->setRealtimeScheduling(kestrel_driver::setUpRealtimeScheduling());
  g_gate.leave();

  while (ros::ok())
  {
    enterOrPark();
    try
    {
      g_hw_interface->read(timestamp, period);
      timestamp = ros::Time::now();
      period = elapsedSince(stopwatch_last);
      cm.update(timestamp, period, g_hw_interface->shouldResetControllers());
      g_hw_interface->write(timestamp, period);
    }
    catch (const kestrel_driver::KestrelException& e)
    {
      // The driver gave the robot up (e.g. its recipe changed on a reconnection).
      failAndExit(spinner, e.what(), ros::console::levels::Fatal);
    }
    catch (const std::exception& e)
    {
      failAndExit(spinner, e.what());
    }
    g_gate.leave();
    paceAfterInterrupt();
  }

  enterOrPark();
  spinner.stop();
  logShuttingDown();
  return 0;
}
