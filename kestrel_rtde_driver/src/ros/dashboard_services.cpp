/*
 * Offers the robot's dashboard as ROS services: a call becomes a line for the dashboard client,
 * and the reply is turned into the service's response. The handlers share send, which logs
 * commands and failures and tells the callback given at construction about answered commands. They
 * return true even when the robot refuses or stays silent, so a caller reads the outcome from
 * success and the text, not from a failed service call.
 */
#include <kestrel_rtde_driver/dashboard/dashboard_answers.h>
#include <kestrel_rtde_driver/dashboard/log_text.h>
#include <kestrel_rtde_driver/ros/dashboard_services.h>

#include <utility>

namespace kestrel_driver
{
namespace
{
/// A Trigger service and the dashboard command that it sends.
struct TriggerCommand
{
  // Differs from the command where the dashboard's words are separated by spaces, which a ROS name
  // cannot hold: power_on sends "power on".
  const char* service;
  const char* command;
};

const TriggerCommand kTriggerCommands[] = {
  { "play", "play" },
  { "pause", "pause" },
  { "stop", "stop" },
  { "power_on", "power on" },
  { "power_off", "power off" },
  { "brake_release", "brake release" },
  { "unlock_protective_stop", "unlock protective stop" },
};

/// Fills a RobotMode or SafetyMode message from a mode answer, and answer with the reply's text; false when the
/// reply holds no mode.
template <class M>
bool readMode(const dashboard::DashboardReply& reply, M& message, std::string& answer)
{
  const auto mode = dashboard::parseMode(reply);
  answer = reply.text;
  // Without a mode the message keeps its default values; the caller then has only the reply's text
  // to go by.
  if (mode)
  {
    message.mode = mode->number;
    message.name = mode->name;
  }
  return mode.has_value();
}
}  // namespace

DashboardServices::DashboardServices(ros::NodeHandle& nh, dashboard::DashboardClient& client,
                                     std::function<void()> answered)
  : client_(client), answered_(std::move(answered))
{
  for (const TriggerCommand& t : kTriggerCommands)
  {
    // A string of its own, captured by value: the handler runs long after this loop has ended.
    const std::string command = t.command;
    // The request and response types are spelled out because they cannot be deduced from a lambda.
    services_.push_back(nh.advertiseService<std_srvs::Trigger::Request, std_srvs::Trigger::Response>(
        t.service, [this, command](std_srvs::Trigger::Request& req, std_srvs::Trigger::Response& res) {
          return trigger(command, req, res);
        }));
  }
  services_.push_back(nh.advertiseService("load_program", &DashboardServices::load, this));
  services_.push_back(nh.advertiseService("get_robot_mode", &DashboardServices::getRobotMode, this));
  services_.push_back(nh.advertiseService("get_safety_mode", &DashboardServices::getSafetyMode, this));
  services_.push_back(nh.advertiseService("get_program_state", &DashboardServices::getProgramState, this));
  services_.push_back(nh.advertiseService("get_loaded_program", &DashboardServices::getLoadedProgram, this));
  services_.push_back(nh.advertiseService("raw_request", &DashboardServices::rawRequest, this));
}

// Sends one line and returns the reply, answered or not. is_command decides whether an answer runs
// the callback and whether it is logged: an answered query leaves no log line, an unanswered one
// still gives a warning.
dashboard::DashboardReply DashboardServices::send(const std::string& line, const bool is_command)
{
  dashboard::DashboardReply reply = client_.request(line);
  if (reply.answered && is_command)
  {
    // Runs for whatever the robot answered, a refusal included, since only answered is checked and
    // not ok().
    answered_();
  }
  if (!is_command && reply.answered)
  {
    return reply;
  }
  // The robot's answer is quoted; the client's own texts quote what they hold.
  const std::string logged =
      dashboard::quotedText(line) + " -> " + (reply.answered ? dashboard::quotedText(reply.text) : reply.text);
  if (reply.answered)
  {
    ROS_INFO("Dashboard: %s", logged.c_str());
  }
  else
  {
    ROS_WARN("Dashboard: %s", logged.c_str());
  }
  return reply;
}

bool DashboardServices::trigger(const std::string& command, std_srvs::Trigger::Request&,
                                std_srvs::Trigger::Response& res)
{
  const dashboard::DashboardReply reply = send(command, true);
  res.success = reply.ok();
  res.message = reply.text;
  return true;
}

bool DashboardServices::load(kestrel_rtde_msgs::Load::Request& req, kestrel_rtde_msgs::Load::Response& res)
{
  // npos comes back for an empty name as well as for one of blanks and tabs only; neither is sent
  // to the robot.
  if (req.filename.find_first_not_of(" \t") == std::string::npos)
  {
    res.success = false;
    res.answer = "refused: the file name is empty";
    return true;
  }
  const dashboard::DashboardReply reply = send("load " + req.filename, true);
  res.success = reply.ok();
  res.answer = reply.text;
  return true;
}

bool DashboardServices::getRobotMode(kestrel_rtde_msgs::GetRobotMode::Request&,
                                     kestrel_rtde_msgs::GetRobotMode::Response& res)
{
  res.success = readMode(send("robotmode", false), res.robot_mode, res.answer);
  return true;
}

bool DashboardServices::getSafetyMode(kestrel_rtde_msgs::GetSafetyMode::Request&,
                                      kestrel_rtde_msgs::GetSafetyMode::Response& res)
{
  res.success = readMode(send("safetymode", false), res.safety_mode, res.answer);
  return true;
}

bool DashboardServices::getProgramState(kestrel_rtde_msgs::GetProgramState::Request&,
                                        kestrel_rtde_msgs::GetProgramState::Response& res)
{
  const dashboard::DashboardReply reply = send("programState", false);
  const auto state = dashboard::parseProgramState(reply);
  res.success = state.has_value();
  res.answer = reply.text;
  if (state)
  {
    res.state = state->state;
    res.program_name = state->program;
  }
  return true;
}

bool DashboardServices::getLoadedProgram(kestrel_rtde_msgs::GetLoadedProgram::Request&,
                                         kestrel_rtde_msgs::GetLoadedProgram::Response& res)
{
  const dashboard::DashboardReply reply = send("get loaded program", false);
  // Success hangs on the payload: an answer without one still reaches the caller as text, but
  // counts as a failure.
  res.success = !reply.payload().empty();
  res.answer = reply.text;
  res.program_name = reply.payload();
  return true;
}

bool DashboardServices::rawRequest(kestrel_rtde_msgs::RawRequest::Request& req,
                                   kestrel_rtde_msgs::RawRequest::Response& res)
{
  // The text is not inspected, so it counts as a command whatever it asks: even "robotmode" sent
  // this way is logged and runs the callback.
  const dashboard::DashboardReply reply = send(req.query, true);
  // Tells only that the robot answered, whatever it said; trigger and load ask ok() instead.
  res.success = reply.answered;
  res.answer = reply.text;
  return true;
}
}  // namespace kestrel_driver
