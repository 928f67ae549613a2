#ifndef KESTREL_ROBOT_SIM_SIMULATOR_H
#define KESTREL_ROBOT_SIM_SIMULATOR_H

#include <kestrel_robot_sim/command_link.h>
#include <kestrel_robot_sim/dashboard.h>
#include <kestrel_robot_sim/dashboard_session.h>
#include <kestrel_robot_sim/latency_log.h>
#include <kestrel_robot_sim/options.h>
#include <kestrel_robot_sim/pacer.h>
#include <kestrel_robot_sim/pi_mutex.h>
#include <kestrel_robot_sim/poll_set.h>
#include <kestrel_robot_sim/robot.h>
#include <kestrel_robot_sim/rtde_server.h>
#include <kestrel_robot_sim/script_record.h>
#include <kestrel_robot_sim/script_session.h>
#include <kestrel_robot_sim/session_set.h>

#include <atomic>
#include <thread>

namespace kestrel_robot_sim
{
/// The whole simulated robot and its two threads: the sample thread steps the robot and streams samples on
/// absolute deadlines; the network thread serves every socket. mutex_ guards what both touch.
class Simulator
{
public:
  /// Listens on the three ports; throws std::system_error when one is taken. Not real-time safe.
  explicit Simulator(const Options& options);
  /// Stops and joins the threads. Not real-time safe.
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  /// Starts both threads. Not real-time safe.
  void start();
  /// Asks both threads to finish and waits for them. Not real-time safe.
  void stop();
  /// How well the sample thread kept its deadlines. Not real-time safe (waits for the mutex).
  PacerStats timing();
  /// Writes the latency log (--latency-log) once stopped; false with the reason when it cannot. Not real-time safe.
  bool writeLatencyLog(std::string& error);

private:
  void sampleLoop();
  void networkLoop();
  void buildPollSet();
  void runScript(ScriptSession& session);
  void wake();

  Options options_;
  PiMutex mutex_;
  Robot robot_;           ///< guarded
  RTDEServer rtde_;       ///< guarded
  CommandLink link_;      ///< guarded
  PacerStats timing_;     ///< guarded
  LatencyLog latency_log_;  ///< guarded
  ScriptRecord scripts_;  ///< network thread only
  Dashboard dashboard_;
  SessionSet<DashboardSession> dashboards_;
  SessionSet<ScriptSession> script_sessions_;
  PollSet poll_;
  int wake_fd_;
  std::atomic<bool> stopping_{ false };
  std::thread sample_thread_;
  std::thread network_thread_;
};
}  // namespace kestrel_robot_sim

#endif
