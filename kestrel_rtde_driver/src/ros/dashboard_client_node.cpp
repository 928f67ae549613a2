// The robot's dashboard on ROS: services for its commands and latched topics of its modes.
#include <kestrel_rtde_driver/comm/socket_address.h>
#include <kestrel_rtde_driver/dashboard/dashboard_client.h>
#include <kestrel_rtde_driver/exceptions.h>
#include <kestrel_rtde_driver/ros/dashboard_services.h>
#include <kestrel_rtde_driver/ros/mode_topics.h>

#include <ros/ros.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace
{
/// A parameter in seconds that must lie within (0, max]; false after an error naming it.
bool readSeconds(const ros::NodeHandle& nh, const std::string& name, const double fallback, const double max,
                 std::chrono::milliseconds& value)
{
  double seconds = fallback;
  nh.param(name, seconds, fallback);
  // NaN compares false with both bounds, so isfinite() must catch it. The lower bound keeps the
  // rounding below from giving 0 ms: 0.001 s becomes 1 ms, 0.2 s becomes 200 ms.
  if (!std::isfinite(seconds) || seconds < 0.001 || seconds > max)
  {
    ROS_FATAL_STREAM("Parameter " << nh.resolveName(name) << " must lie within 0.001 and " << max << " s, not "
                                  << seconds);
    return false;
  }
  value = std::chrono::milliseconds(static_cast<int64_t>(std::lround(seconds * 1000.0)));
  return true;
}
}  // namespace

int main(int argc, char** argv)
{
  ros::init(argc, argv, "kestrel_dashboard_client");
  ros::NodeHandle nh("~");

  std::string robot_ip;
  nh.param<std::string>("robot_ip", robot_ip, "127.0.0.1");
  int port = 41012;
  nh.param("dashboard_port", port, port);
  std::chrono::milliseconds timeout;
  std::chrono::milliseconds poll_period;
  if (port < 1 || port > 65535)
  {
    ROS_FATAL_STREAM("Parameter " << nh.resolveName("dashboard_port") << " must lie within 1 and 65535, not "
                                  << port);
    return 1;
  }
  if (!readSeconds(nh, "timeout", 2.0, 60.0, timeout) || !readSeconds(nh, "mode_poll_period", 0.2, 60.0, poll_period))
  {
    return 1;
  }
  kestrel_driver::comm::SocketAddress address;
  try
  {
    address = kestrel_driver::comm::SocketAddress::resolve(robot_ip, static_cast<uint16_t>(port));
  }
  catch (const kestrel_driver::KestrelException& e)
  {
    ROS_FATAL("Parameter %s: %s", nh.resolveName("robot_ip").c_str(), e.what());
    return 1;
  }

  kestrel_driver::dashboard::DashboardClient client(address, timeout);
  kestrel_driver::ModeTopics mode_topics(nh, client, poll_period);
  kestrel_driver::DashboardServices services(nh, client, [&mode_topics] { mode_topics.refresh(); });
  ROS_INFO("Dashboard client for the robot at %s ready", address.toString().c_str());

  // Service calls wait for the robot: a thread for each request that the client lets wait and for the one it sends,
  // and one more that refuses the calls beyond at once, so that no call waits in roscpp's queue and each ends
  // within its own time-out.
  ros::AsyncSpinner spinner(kestrel_driver::dashboard::DashboardClient::kMaxWaiting + 2);
  spinner.start();
  ros::waitForShutdown();
  return 0;
}
