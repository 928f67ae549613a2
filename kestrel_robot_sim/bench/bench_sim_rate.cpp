// Streams from the simulator at 500 Hz and 5000 Hz and reports how well it keeps its deadlines:
//   bench_sim_rate [SECONDS]   (default 30 s per rate)
// Simulator side: its lateness at each wake-up against its absolute deadline (dashboard "timing"). Client side:
// gaps between arrivals, and the drift between simulated and monotonic time, which grows by one period for
// every deadline the simulator skipped (simulated time advances by exactly one period per sample sent).
#include "rtde_client.h"

#include <kestrel_robot_sim/launcher/line_client.h>
#include <kestrel_robot_sim/launcher/simulated_robot.h>
#include <kestrel_robot_sim/launcher/socket_io.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

using kestrel_robot_sim::launcher::LineClient;
using kestrel_robot_sim::launcher::nowMs;
using kestrel_robot_sim::launcher::SimulatedRobot;

namespace
{
struct ClientStats
{
  size_t samples = 0;
  double max_gap_ms = 0;      ///< longest time between two arrivals
  size_t long_gaps = 0;       ///< gaps longer than two periods
  size_t missing = 0;         ///< timestamps skipped between consecutive samples
  double drift_ms = 0;        ///< wall time minus simulated time over the run
};

ClientStats stream(probe::RTDEClient& client, double rate, double seconds)
{
  std::vector<std::pair<double, double>> arrivals;  // (arrival ms, timestamp ms)
  arrivals.reserve(static_cast<size_t>(rate * seconds * 1.1));
  client.nextSample();
  const double begin = nowMs();
  while (nowMs() - begin < seconds * 1000)
  {
    const auto sample = client.nextSample();
    if (!sample)
    {
      break;
    }
    arrivals.emplace_back(nowMs(), sample->at("timestamp")[0] * 1000);
  }
  ClientStats s;
  s.samples = arrivals.size();
  if (arrivals.size() < 2)
  {
    return s;
  }
  const double period_ms = 1000 / rate;
  for (size_t i = 1; i < arrivals.size(); ++i)
  {
    const double gap = arrivals[i].first - arrivals[i - 1].first;
    s.max_gap_ms = std::max(s.max_gap_ms, gap);
    s.long_gaps += gap > 2 * period_ms ? 1 : 0;
    s.missing += static_cast<size_t>(std::llround((arrivals[i].second - arrivals[i - 1].second) / period_ms)) - 1;
  }
  const auto& first = arrivals.front();
  const auto& last = arrivals.back();
  s.drift_ms = (last.first - first.first) - (last.second - first.second);
  return s;
}
}  // namespace

int main(int argc, char** argv)
{
  const double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
  if (!(seconds > 0))
  {
    fprintf(stderr, "usage: bench_sim_rate [SECONDS]\n");
    return 2;
  }
  int failures = 0;
  const std::pair<const char*, double> runs[] = { { "127.0.10.61", 500.0 }, { "127.0.10.62", 5000.0 } };
  for (const auto& run : runs)
  {
    SimulatedRobot sim(run.first, { "--force-rate", std::to_string(static_cast<int>(run.second)) });
    probe::RTDEClient client;
    LineClient dashboard;
    if (!sim.ready() || !client.connect(run.first, 41010) || !client.stream({ "timestamp" }) ||
        !dashboard.connect(run.first, 41012))
    {
      fprintf(stderr, "bench_sim_rate: simulator at %s did not come up (see %s)\n", run.first, sim.logPath().c_str());
      ++failures;
      continue;
    }
    const ClientStats c = stream(client, run.second, seconds);
    const std::string timing = dashboard.request("timing");
    printf("%6.0f Hz, %.0f s: simulator %s\n", run.second, seconds, timing.c_str());
    printf("%6.0f Hz, %.0f s: client    samples=%zu missing=%zu max_gap_us=%.1f gaps_over_2_periods=%zu "
           "drift_us=%.1f\n",
           run.second, seconds, c.samples, c.missing, c.max_gap_ms * 1000, c.long_gaps, c.drift_ms * 1000);
  }
  return failures == 0 ? 0 : 1;
}
