#include <kestrel_rtde_driver/ros/health_reporter.h>

#include <kestrel_rtde_driver/ros/robot_diagnostics.h>
#include <kestrel_rtde_driver/ros/robot_status_report.h>

#include <chrono>
#include <utility>

namespace kestrel_driver
{
namespace
{
/// How often the robot status is looked at, and so how late a change may show.
constexpr std::chrono::milliseconds kTick{ 20 };
/// The diagnostics' span, and the longest time between two robot statuses.
constexpr std::chrono::seconds kReportPeriod{ 1 };

int64_t steadyNow()
{
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

HealthReporter::HealthReporter(HealthCounters& counters, const kestrel_controllers::RobotStatus& program,
                               const RobotDriver& driver, HealthSettings settings, ros::NodeHandle& root_nh,
                               ros::NodeHandle& robot_hw_nh)
  : counters_(counters)
  , program_(program)
  , driver_(driver)
  , status_pub_(root_nh.advertise<industrial_msgs::RobotStatus>("robot_status", 10))
  , updater_(root_nh, robot_hw_nh, robot_hw_nh.getNamespace())
  , calibration_checksum_(std::move(settings.calibration_checksum))
{
  window_.robot_ip = settings.robot_ip;
  window_.control_frequency = settings.control_frequency;
  updater_.setHardwareID(settings.robot_ip);
  const std::string suffix = settings.tf_prefix.empty() ? "" : " (" + settings.tf_prefix + ")";
  updater_.add("Robot connection" + suffix,
               [this](diagnostic_updater::DiagnosticStatusWrapper& status) { diagnoseConnection(window_, status); });
  updater_.add("Robot" + suffix,
               [this](diagnostic_updater::DiagnosticStatusWrapper& status) { diagnoseRobot(window_, status); });
  updater_.add("Control loop" + suffix,
               [this](diagnostic_updater::DiagnosticStatusWrapper& status) { diagnoseControlLoop(window_, status); });
  updater_.add("Command channel" + suffix, [this](diagnostic_updater::DiagnosticStatusWrapper& status) {
    diagnoseCommandChannel(window_, status);
  });
  window_.before = snapshot();
  counters_.takeLongestPeriod();
  thread_ = std::thread(&HealthReporter::run, this);
}

HealthReporter::~HealthReporter()
{
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void HealthReporter::setRealtimeScheduling(const RealtimeScheduling& scheduling)
{
  std::lock_guard<std::mutex> lock(mutex_);
  scheduling_ = scheduling;
}

HealthSnapshot HealthReporter::snapshot()
{
  HealthSnapshot now;
  now.taken_ns = steadyNow();
  counters_.read(now);
  now.stop_cause = program_.getStopCause();
  now.driver = driver_.getStatistics();
  now.robot_unreachable = driver_.isRobotUnreachable();
  return now;
}

void HealthReporter::run()
{
  std::chrono::steady_clock::time_point next_report = std::chrono::steady_clock::now() + kReportPeriod;
  std::unique_lock<std::mutex> lock(mutex_);
  while (!wake_.wait_for(lock, kTick, [this] { return stop_; }))
  {
    lock.unlock();
    const HealthSnapshot now = snapshot();
    const std::chrono::steady_clock::time_point tick = std::chrono::steady_clock::now();
    const bool due = tick >= next_report;
    publishStatus(now, due);
    if (due)
    {
      // A thread held up for longer starts a new second rather than catching up.
      next_report = next_report + kReportPeriod > tick ? next_report + kReportPeriod : tick + kReportPeriod;
      publishDiagnostics(now);
    }
    lock.lock();
  }
}

void HealthReporter::publishStatus(const HealthSnapshot& now, const bool due)
{
  industrial_msgs::RobotStatus status;
  fillRobotStatus(now, status);
  if (status_published_ && !due && sameStatus(status, last_status_))
  {
    return;
  }
  status.header.stamp = ros::Time::now();
  status_pub_.publish(status);
  last_status_ = status;
  status_published_ = true;
}

void HealthReporter::publishDiagnostics(const HealthSnapshot& now)
{
  {
    std::lock_guard<std::mutex> lock(mutex_);
    window_.scheduling = scheduling_;
  }
  window_.calibration.match = driver_.getCalibrationMatch();
  window_.calibration.expected = calibration_checksum_;
  window_.calibration.robot = driver_.getRobotCalibrationChecksum();
  window_.now = now;
  window_.longest_period_ns = counters_.takeLongestPeriod();
  updater_.force_update();
  window_.before = now;
}
}  // namespace kestrel_driver
