// kestrel_robot_sim: a simulated Kestrel arm on the robot's RTDE, script, command and dashboard channels.
#include <kestrel_robot_sim/log.h>
#include <kestrel_robot_sim/options.h>
#include <kestrel_robot_sim/simulator.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
  using namespace kestrel_robot_sim;
  Options options;
  try
  {
    // Bad options end with code 2 and the usage on stderr; failures while running end with code 1.
    options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
  }
  catch (const std::exception& e)
  {
    fprintf(stderr, "kestrel_robot_sim: %s\n%s", e.what(), usage().c_str());
    return 2;
  }
  if (options.help)
  {
    printf("%s", usage().c_str());
    return 0;
  }
  // The signals are taken by sigwait below; every thread inherits the blocked mask.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // Writing to a connection the client has closed then fails with EPIPE instead of ending the
  // process.
  std::signal(SIGPIPE, SIG_IGN);
  try
  {
    Simulator simulator(options);
    simulator.start();
    int signal = 0;
    // The main thread sleeps here until one of the two signals arrives; shutdown thus runs as
    // ordinary code, free of the limits of a signal handler.
    sigwait(&signals, &signal);
    logLine("%s received, shutting down", signal == SIGINT ? "SIGINT" : "SIGTERM");
    // Stopping comes first, so the timing and the latency log are taken after the run.
    simulator.stop();
    const PacerStats t = simulator.timing();
    logLine("timing: %llu samples, %llu late by more than a period (%llu deadlines skipped), max lateness %.1f us",
            static_cast<unsigned long long>(t.samples), static_cast<unsigned long long>(t.late),
            static_cast<unsigned long long>(t.skipped), static_cast<double>(t.max_lateness_ns) / 1000.0);
    std::string error;
    if (!simulator.writeLatencyLog(error))
    {
      // A latency log that cannot be written makes the run fail, so a script does not go on with
      // incomplete data.
      logLine("%s", error.c_str());
      return 1;
    }
  }
  catch (const std::exception& e)
  {
    logLine("%s", e.what());
    return 1;
  }
  return 0;
}
