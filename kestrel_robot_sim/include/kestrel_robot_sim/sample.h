#ifndef KESTREL_ROBOT_SIM_SAMPLE_H
#define KESTREL_ROBOT_SIM_SAMPLE_H

#include <kestrel_robot_sim/arm.h>

#include <array>
#include <cstdint>

namespace kestrel_robot_sim
{
/// Every output value of the robot at one sample; the RTDE output fields are read from here.
struct Sample
{
  double timestamp = 0.0;                        ///< seconds of simulated time since start
  Joints actual_q{};                             ///< joint positions, rad
  Joints actual_qd{};                            ///< joint velocities, rad/s
  Joints target_q{};                             ///< the target the joints follow, rad
  Vector6 actual_tcp_pose{};                     ///< tool0 in base: x, y, z, rotation vector
  Vector6 actual_tcp_force{};                    ///< force and torque at the tool in base axes
  double target_speed_fraction = 1.0;            ///< the speed slider
  double speed_scaling = 1.0;                    ///< the robot's own speed scaling
  uint32_t runtime_state = 1;                    ///< RuntimeState as a number
  int32_t robot_mode = 7;                        ///< running, brakes released
  int32_t safety_mode = 1;                       ///< normal
  uint64_t digital_input_bits = 0;               ///< 0-7 standard, 8-15 configurable, 16-17 tool
  uint64_t digital_output_bits = 0;              ///< same layout as the inputs
  std::array<double, 2> analog_input{};          ///< standard analog inputs, V or A
  std::array<double, 2> analog_output{};         ///< standard analog outputs, V or A
  uint32_t analog_io_types = 0xF;                ///< bits: input 0, input 1, output 0, output 1; 1 = voltage
  uint32_t tool_mode = 255;                      ///< 255 idle, 253 running
  std::array<double, 2> tool_analog_input{};     ///< tool analog inputs
  uint32_t tool_analog_input_types = 0x3;        ///< 1 = voltage
  int32_t tool_output_voltage = 0;               ///< V
  double tool_output_current = 0.0;              ///< A
  double tool_temperature = 32.5;                ///< degrees Celsius
};
}  // namespace kestrel_robot_sim

#endif
