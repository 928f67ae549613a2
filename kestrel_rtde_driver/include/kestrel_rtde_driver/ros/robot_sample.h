#ifndef KESTREL_RTDE_DRIVER_ROS_ROBOT_SAMPLE_H
#define KESTREL_RTDE_DRIVER_ROS_ROBOT_SAMPLE_H

#include <kestrel_rtde_driver/types.h>

#include <array>
#include <bitset>
#include <cstdint>

namespace kestrel_driver
{
/// The fields that the node takes from one robot sample, held apart until the whole sample has proved usable.
struct RobotSample
{
  vector6d_t joint_positions;                   ///< "actual_q", rad
  vector6d_t joint_velocities;                  ///< "actual_qd", rad/s
  double target_speed_fraction;                 ///< "target_speed_fraction"
  double speed_scaling;                         ///< "speed_scaling"
  uint32_t runtime_state;                       ///< "runtime_state"
  vector6d_t tcp_force;                         ///< "actual_TCP_force", base axes
  vector6d_t tcp_pose;                          ///< "actual_TCP_pose": position and rotation vector
  std::array<double, 2> standard_analog_input;  ///< "standard_analog_input0/1"
  std::array<double, 2> standard_analog_output; ///< "standard_analog_output0/1"
  uint32_t tool_mode;                           ///< "tool_mode"
  std::array<double, 2> tool_analog_input;      ///< "tool_analog_input0/1"
  int32_t tool_output_voltage;                  ///< "tool_output_voltage"
  double tool_output_current;                   ///< "tool_output_current"
  double tool_temperature;                      ///< "tool_temperature"
  std::bitset<18> digital_input_bits;           ///< "actual_digital_input_bits"
  std::bitset<18> digital_output_bits;          ///< "actual_digital_output_bits"
  std::bitset<4> analog_io_types;               ///< "analog_io_types"
  std::bitset<2> tool_analog_input_types;       ///< "tool_analog_input_types"
  int32_t robot_mode;                           ///< "robot_mode": power and brakes
  int32_t safety_mode;                          ///< "safety_mode": normal or protective stop
};

/// The first value of a sample that the node cannot use, or none.
struct SampleFault
{
  const char* field = nullptr;  ///< the RTDE field that holds it; null when the sample is usable
  double value = 0.0;           ///< the value, or the length of the vector that it makes too long to handle
};

/// Finds a value that would carry a non-finite number into what the node publishes or hands to controllers:
/// a non-finite number; a value published in single precision that does not fit it; a rotation vector, force
/// or torque whose length overflows (no rotation or transform could be computed from it). A status value that
/// only a topic carries (an analog input, the tool's temperature) counts as well: a sample that holds an
/// impossible value in one field is trusted in none, since its finite joint values may be as wrong. Real-time
/// safe.
SampleFault findFault(const RobotSample& sample);

/// Limits the speed slider and the speed scaling to [0, 1]. Real-time safe.
void clampSpeeds(RobotSample& sample);
}  // namespace kestrel_driver

#endif
