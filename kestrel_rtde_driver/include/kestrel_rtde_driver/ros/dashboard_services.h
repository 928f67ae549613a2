#ifndef KESTREL_RTDE_DRIVER_ROS_DASHBOARD_SERVICES_H
#define KESTREL_RTDE_DRIVER_ROS_DASHBOARD_SERVICES_H

#include <kestrel_rtde_driver/dashboard/dashboard_client.h>

#include <kestrel_rtde_msgs/GetLoadedProgram.h>
#include <kestrel_rtde_msgs/GetProgramState.h>
#include <kestrel_rtde_msgs/GetRobotMode.h>
#include <kestrel_rtde_msgs/GetSafetyMode.h>
#include <kestrel_rtde_msgs/Load.h>
#include <kestrel_rtde_msgs/RawRequest.h>
#include <ros/ros.h>
#include <std_srvs/Trigger.h>

#include <functional>
#include <string>
#include <vector>

namespace kestrel_driver
{
/// The robot's dashboard as ROS services: one per command, each answering with the robot's own text.
class DashboardServices
{
public:
  /// Advertises the services on nh; answered() is called after every command that the robot answered (the
  /// modes may have changed). Not real-time safe, nor is any service: each waits for the robot's dashboard.
  DashboardServices(ros::NodeHandle& nh, dashboard::DashboardClient& client, std::function<void()> answered);

private:
  dashboard::DashboardReply send(const std::string& line, bool is_command);
  bool trigger(const std::string& command, std_srvs::Trigger::Request& req, std_srvs::Trigger::Response& res);
  bool load(kestrel_rtde_msgs::Load::Request& req, kestrel_rtde_msgs::Load::Response& res);
  bool getRobotMode(kestrel_rtde_msgs::GetRobotMode::Request& req, kestrel_rtde_msgs::GetRobotMode::Response& res);
  bool getSafetyMode(kestrel_rtde_msgs::GetSafetyMode::Request& req,
                     kestrel_rtde_msgs::GetSafetyMode::Response& res);
  bool getProgramState(kestrel_rtde_msgs::GetProgramState::Request& req,
                       kestrel_rtde_msgs::GetProgramState::Response& res);
  bool getLoadedProgram(kestrel_rtde_msgs::GetLoadedProgram::Request& req,
                        kestrel_rtde_msgs::GetLoadedProgram::Response& res);
  bool rawRequest(kestrel_rtde_msgs::RawRequest::Request& req, kestrel_rtde_msgs::RawRequest::Response& res);

  dashboard::DashboardClient& client_;
  std::function<void()> answered_;
  std::vector<ros::ServiceServer> services_;
};
}  // namespace kestrel_driver

#endif
