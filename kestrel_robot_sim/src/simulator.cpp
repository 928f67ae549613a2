/*
 * Runs the simulated robot on two threads that share it under one mutex. The sample thread steps
 * the robot at a paced rate and broadcasts the result; the network thread polls the listening
 * sockets and the open connections, handles their events and tidies up after each wake. An eventfd
 * joins the two: writing to it ends a poll that has no timeout, so that a stop or a program change
 * seen by the sample thread is acted on at once. The constructor opens the ports, start() launches
 * the threads, and stop() has to join them before the eventfd may close.
 */
#include <kestrel_robot_sim/log.h>
#include <kestrel_robot_sim/script.h>
#include <kestrel_robot_sim/simulator.h>
#include <kestrel_robot_sim/sockets.h>
#include <kestrel_robot_sim/text.h>

#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

namespace kestrel_robot_sim
{
namespace
{
using Lock = std::lock_guard<PiMutex>;
constexpr size_t kMaxDashboards = 16;
constexpr size_t kMaxScriptConnections = 8;
constexpr size_t kLoggedScriptProblems = 10;
constexpr int kSamplePriority = 80;

RobotConfig robotConfig(const Options& options)
{
  RobotConfig config;
  config.initial_joints = options.initial_joints;
  config.payload_kg = options.payload_kg;
  config.seed = options.seed;
  config.powered_off = options.start_powered_off;
  config.calibration = options.calibration;
  // A forced rate above 0 wins: 2000 gives 2000 Hz, while 0 leaves the robot at 500 Hz.
  config.rate = options.force_rate > 0.0 ? options.force_rate : 500.0;
  return config;
}

/// The sample thread runs under SCHED_FIFO where the system allows it.
void raisePriority()
{
  sched_param param{};
  param.sched_priority = kSamplePriority;
  // pthread functions return the error number instead of setting errno, so the result itself goes
  // to errorText(). A refusal is logged and the thread runs on with its ordinary priority.
  const int error = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
  if (error == 0)
  {
    logLine("sample thread runs with real-time priority %d", kSamplePriority);
  }
  else
  {
    logLine("sample thread runs without real-time priority: %s", errorText(error).c_str());
  }
}
}  // namespace

Simulator::Simulator(const Options& options)
  : options_(options)
  , robot_(robotConfig(options))
  , rtde_(listenOn(options.address, options.rtde_port), robot_, options)
  , link_(options.address)
  , latency_log_(options.latency_log)
  , dashboard_(DashboardTargets{ mutex_, robot_, rtde_, link_, timing_, scripts_ })
  , dashboards_("dashboard", listenOn(options.address, options.dashboard_port), kMaxDashboards)
  , script_sessions_("script", listenOn(options.address, options.script_port), kMaxScriptConnections)
  , wake_fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

Simulator::~Simulator()
{
  // Both threads use wake_fd_, so they must have ended before it closes; otherwise they could read
  // or write a descriptor number that the system has given to something else.
  stop();
  close(wake_fd_);
}

void Simulator::start()
{
  const auto& v = options_.version;
  logLine("simulated robot %u.%u.%u on %s: RTDE %u, script %u, dashboard %u; %s", v[0], v[1], v[2],
          options_.address.c_str(), options_.rtde_port, options_.script_port, options_.dashboard_port,
          options_.force_rate > 0.0 ? ("rate forced to " + formatDouble(options_.force_rate) + " Hz").c_str() :
                                      "rate as requested");
  logLine("calibration (%s): checksum %s", options_.calibration_source.c_str(),
          calibrationChecksum(options_.calibration).c_str());
  sample_thread_ = std::thread([this] { sampleLoop(); });
  network_thread_ = std::thread([this] { networkLoop(); });
}

// Neither of the two threads may call this, since a thread cannot join itself. A second call, or
// one before start(), finds nothing joinable and returns.
void Simulator::stop()
{
  // The flag is set before the wake. In the other order the network thread could wake, still read
  // false and go back into a poll that nothing ends.
  stopping_ = true;
  wake();
  for (std::thread* thread : { &sample_thread_, &network_thread_ })
  {
    if (thread->joinable())
    {
      thread->join();
    }
  }
}

PacerStats Simulator::timing()
{
  Lock lock(mutex_);
  return timing_;
}

bool Simulator::writeLatencyLog(std::string& error)
{
  Lock lock(mutex_);
  return latency_log_.write(error);
}

void Simulator::wake()
{
  // An eventfd takes an 8-byte number and adds it to its counter, so several wakes before the next
  // read merge into one. A write refused because the counter is full loses nothing, as the
  // descriptor is readable already.
  const uint64_t one = 1;
  ssize_t ignored = write(wake_fd_, &one, sizeof(one));
  (void)ignored;
}

void Simulator::sampleLoop()
{
  raisePriority();
  double rate = 0.0;
  {
    Lock lock(mutex_);
    rate = robot_.rate();
  }
  Pacer pacer(rate);
  uint64_t epoch = 0;
  while (!stopping_)
  {
    // The wait comes before the lock, which leaves the mutex to the network thread for the idle
    // part of the period.
    pacer.wait();
    Lock lock(mutex_);
    const Sample& sample = robot_.step();
    // Noted as the bytes go to the socket, as the ping-pong notes a ping: encoding the sample is the robot's
    // time, not the driver's.
    int64_t written_at = 0;
    if (rtde_.broadcast(sample, &written_at))
    {
      latency_log_.sample(written_at);
    }
    // The pacer lives on this thread's stack; the copy under the mutex is what timing() hands out.
    timing_ = pacer.stats();
    if (robot_.rate() != rate)
    {
      rate = robot_.rate();
      pacer.setRate(rate);
    }
    // A program that starts or ends here needs the network thread to open or close its connection.
    if (robot_.commandEpoch() != epoch)
    {
      // Several program changes between two samples cost one wake, as just the latest epoch is
      // compared.
      epoch = robot_.commandEpoch();
      wake();
    }
  }
}

void Simulator::networkLoop()
{
  while (!stopping_)
  {
    buildPollSet();
    // No timeout: without the eventfd in the set, a stop would wait for some client to send
    // something.
    poll_.wait(-1);
    {
      // The sample thread broadcasts through rtde_, so its sessions and the link are tidied under
      // the lock. The dashboard and script sessions are touched by this thread alone and are swept
      // after it is released.
      Lock lock(mutex_);
      rtde_.sessions().sweep();
      link_.reconcile(robot_);
    }
    dashboards_.sweep();
    script_sessions_.sweep();
  }
}

// Rebuilds the set from nothing for each round, because the callbacks accept connections and the
// sweeps drop them. The callbacks keep raw session pointers, which holds because the sweeps run
// after the wait that uses them.
void Simulator::buildPollSet()
{
  poll_.clear();
  poll_.add(wake_fd_, POLLIN, [this](short) {
    uint64_t count = 0;
    // Reading sets the counter back to 0. Left unread, the descriptor would stay readable and the
    // loop would spin.
    ssize_t ignored = read(wake_fd_, &count, sizeof(count));
    (void)ignored;
  });
  poll_.add(dashboards_.listenFd(), POLLIN, [this](short) { dashboards_.accept(dashboard_); });
  poll_.add(script_sessions_.listenFd(), POLLIN, [this](short) { script_sessions_.accept(); });
  for (auto& session : dashboards_)
  {
    poll_.add(session->connection().fd(), session->connection().pollEvents(),
              [s = session.get()](short revents) { s->onEvent(revents); });
  }
  for (auto& session : script_sessions_)
  {
    poll_.add(session->connection().fd(), POLLIN, [this, s = session.get()](short revents) {
      if (s->onEvent(revents))
      {
        runScript(*s);
      }
    });
  }
  // This lock covers the building of the set. The callbacks below run later, from the wait, when
  // it has been released, so they take the mutex themselves.
  Lock lock(mutex_);
  poll_.add(rtde_.sessions().listenFd(), POLLIN, [this](short) {
    Lock lock(mutex_);
    rtde_.accept();
  });
  for (auto& session : rtde_.sessions())
  {
    poll_.add(session->connection().fd(), session->connection().pollEvents(), [this, s = session.get()](short revents) {
      Lock lock(mutex_);
      s->onEvent(revents);
    });
  }
  if (link_.fd() >= 0)
  {
    poll_.add(link_.fd(), link_.pollEvents(), [this](short revents) {
      // A frame counts as received when the thread wakes for it, before it may wait for the lock.
      const int64_t woke_at = monotonicNs();
      Lock lock(mutex_);
      latency_log_.frames(woke_at, link_.onEvent(revents, robot_));
    });
  }
}

// Parses, logs and records the script before taking the mutex, so that a long text does not hold
// up the sample thread; the lock covers just the hand-over to the robot. With 25 problems the
// summary says 25 and the first ten are listed.
void Simulator::runScript(ScriptSession& session)
{
  const std::string& text = session.text();
  const Script script = parseScript(text);
  logLine("script from %s: %zu bytes, %s, %zu lines without effect", session.connection().peer().c_str(),
          text.size(), script.channel ? "a control program" : "no control program", script.problems.size());
  for (size_t i = 0; i < script.problems.size() && i < kLoggedScriptProblems; ++i)
  {
    logLine("script: %s", script.problems[i].c_str());
  }
  scripts_.add(text);
  Lock lock(mutex_);
  robot_.runScript(script);
}
}  // namespace kestrel_robot_sim
