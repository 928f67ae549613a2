#include <kestrel_rtde_driver/ros/operator_requests.h>

#include <ros/console.h>

#include <sstream>

namespace kestrel_driver
{
namespace
{
constexpr int kStandardDigitalOutputs = 8;
constexpr int kConfigurableDigitalOutputs = 8;
constexpr int kToolDigitalOutputs = 2;
constexpr int kDigitalOutputs = kStandardDigitalOutputs + kConfigurableDigitalOutputs + kToolDigitalOutputs;
constexpr int kAnalogOutputs = 2;

const char* const kNoDriver = "no connection to the robot: the driver is not up";
const char* const kSliderOutOfRange = "out of range: the speed slider takes 0.01 to 1.0";
const char* const kNotTaken = "the robot did not take it: no RTDE connection to it (lost or being made again), or "
                              "the send failed";

/// Why the request cannot be carried out as it stands, or empty.
std::string refusalOf(const ur_msgs::SetIORequest& request)
{
  std::ostringstream reason;
  if (request.fun == ur_msgs::SetIORequest::FUN_SET_DIGITAL_OUT)
  {
    if (request.pin < 0 || request.pin >= kDigitalOutputs)
    {
      reason << "pin " << static_cast<int>(request.pin) << " is beyond the robot's digital outputs 0-"
             << kDigitalOutputs - 1;
    }
  }
  else if (request.fun == ur_msgs::SetIORequest::FUN_SET_ANALOG_OUT)
  {
    if (request.pin < 0 || request.pin >= kAnalogOutputs)
    {
      reason << "pin " << static_cast<int>(request.pin) << " is beyond the robot's analog outputs 0-"
             << kAnalogOutputs - 1;
    }
  }
  else
  {
    reason << "fun " << static_cast<int>(request.fun) << " is neither " << +ur_msgs::SetIORequest::FUN_SET_DIGITAL_OUT
           << " (digital output) nor " << +ur_msgs::SetIORequest::FUN_SET_ANALOG_OUT << " (analog output)";
  }
  return reason.str();
}

/// Carries out a request that refusalOf found nothing against.
bool sendIO(rtde_interface::RTDEWriter& writer, const ur_msgs::SetIORequest& request)
{
  if (request.fun == ur_msgs::SetIORequest::FUN_SET_ANALOG_OUT)
  {
    return writer.sendStandardAnalogOuput(static_cast<uint8_t>(request.pin), request.state);
  }
  const bool on = request.state != 0.0f;
  if (request.pin < kStandardDigitalOutputs)
  {
    return writer.sendStandardDigitalOutput(static_cast<uint8_t>(request.pin), on);
  }
  if (request.pin < kStandardDigitalOutputs + kConfigurableDigitalOutputs)
  {
    return writer.sendConfigurableDigitalOutput(static_cast<uint8_t>(request.pin - kStandardDigitalOutputs), on);
  }
  return writer.sendToolDigitalOutput(
      static_cast<uint8_t>(request.pin - kStandardDigitalOutputs - kConfigurableDigitalOutputs), on);
}
}  // namespace

bool requestSpeedSlider(RobotDriver* const driver, const double fraction)
{
  const char* reason = nullptr;
  // The node's own lower bound, which a NaN fails too; the writer refuses what is no fraction (above 1).
  if (!(fraction >= 0.01))
  {
    reason = kSliderOutOfRange;
  }
  else if (driver == nullptr)
  {
    reason = kNoDriver;
  }
  else if (!driver->getRTDEWriter().sendSpeedSlider(fraction))
  {
    reason = fraction > 1.0 ? kSliderOutOfRange : kNotTaken;
  }
  if (reason != nullptr)
  {
    ROS_WARN_STREAM("Refused set_speed_slider (data " << fraction << "): " << reason);
    return false;
  }
  return true;
}

bool requestIO(RobotDriver* const driver, const ur_msgs::SetIORequest& request)
{
  std::string reason = refusalOf(request);
  if (reason.empty() && driver == nullptr)
  {
    reason = kNoDriver;
  }
  if (reason.empty() && !sendIO(driver->getRTDEWriter(), request))
  {
    // The writer refuses an analog value that is no fraction of the output's range (NaN included).
    std::ostringstream why;
    if (request.fun == ur_msgs::SetIORequest::FUN_SET_ANALOG_OUT && !(request.state >= 0.0f && request.state <= 1.0f))
    {
      why << "state " << request.state << " is out of range: an analog output takes a fraction 0 to 1";
    }
    else
    {
      why << kNotTaken;
    }
    reason = why.str();
  }
  if (!reason.empty())
  {
    ROS_WARN_STREAM("Refused set_io (fun " << static_cast<int>(request.fun) << ", pin " << static_cast<int>(request.pin)
                                           << ", state " << request.state << "): " << reason);
    return false;
  }
  return true;
}

bool requestScript(RobotDriver* const driver, const std::string& text)
{
  std::string program = text;
  if (program.empty() || program.back() != '\n')
  {
    program.append("\n");
  }
  if (driver != nullptr && driver->sendScript(program))
  {
    ROS_DEBUG("Sent script to robot");
    return true;
  }
  ROS_ERROR("Error sending script to robot");
  return false;
}
}  // namespace kestrel_driver
