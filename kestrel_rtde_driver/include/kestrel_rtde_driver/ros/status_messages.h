#ifndef KESTREL_RTDE_DRIVER_ROS_STATUS_MESSAGES_H
#define KESTREL_RTDE_DRIVER_ROS_STATUS_MESSAGES_H

#include <geometry_msgs/TransformStamped.h>
#include <tf2_msgs/TFMessage.h>
#include <ur_msgs/IOStates.h>
#include <ur_msgs/ToolDataMsg.h>

#include <array>
#include <bitset>
#include <cstdint>

namespace kestrel_driver
{
/// Sizes the state lists of "io_states" (18 digital inputs and outputs, 2 analog inputs and outputs) and numbers
/// their pins 0, 1, ... Not real-time safe: allocates; done once, so that the cycle only overwrites states.
void prepareIOStates(ur_msgs::IOStates& msg);

/// Overwrites the states of a message that prepareIOStates sized. Real-time safe.
void fillIOStates(const std::bitset<18>& digital_in, const std::bitset<18>& digital_out,
                  const std::array<double, 2>& analog_in, const std::array<double, 2>& analog_out,
                  ur_msgs::IOStates& msg);

/// Fills "tool_data" from the tool's mode, analog input types and inputs, output voltage and current, and
/// temperature. Real-time safe.
void fillToolData(uint32_t tool_mode, const std::bitset<2>& analog_input_types,
                  const std::array<double, 2>& analog_input, int32_t output_voltage, double output_current,
                  double temperature, ur_msgs::ToolDataMsg& msg);

/// Makes the TCP transform the one transform of a "/tf" message. Real-time safe once the message holds a
/// transform with frame names as long: assigning into the kept element reuses their storage.
void fillPose(const geometry_msgs::TransformStamped& tcp_transform, tf2_msgs::TFMessage& msg);
}  // namespace kestrel_driver

#endif
