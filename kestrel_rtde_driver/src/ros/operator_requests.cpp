#include <kestrel_rtde_driver/ros/operator_requests.h>

#include <ros/console.h>

namespace kestrel_driver
{
bool requestSpeedSlider(RobotDriver* const driver, const double fraction)
{
  // The node's own lower bound; the writer refuses what is no fraction (above 1), and a NaN fails here already.
  return fraction >= 0.01 && driver != nullptr && driver->getRTDEWriter().sendSpeedSlider(fraction);
}

bool requestIO(RobotDriver* const driver, const ur_msgs::SetIORequest& request)
{
  if (driver == nullptr)
  {
    return false;
  }
  rtde_interface::RTDEWriter& writer = driver->getRTDEWriter();
  if (request.fun == ur_msgs::SetIORequest::FUN_SET_DIGITAL_OUT)
  {
    const bool on = request.state != 0.0f;
    if (request.pin < 8)
    {
      return writer.sendStandardDigitalOutput(static_cast<uint8_t>(request.pin), on);
    }
    if (request.pin < 16)
    {
      return writer.sendConfigurableDigitalOutput(static_cast<uint8_t>(request.pin - 8), on);
    }
    return writer.sendToolDigitalOutput(static_cast<uint8_t>(request.pin - 16), on);
  }
  if (request.fun == ur_msgs::SetIORequest::FUN_SET_ANALOG_OUT)
  {
    return writer.sendStandardAnalogOuput(static_cast<uint8_t>(request.pin), request.state);
  }
  return false;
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
