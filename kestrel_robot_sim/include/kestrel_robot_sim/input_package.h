#ifndef KESTREL_ROBOT_SIM_INPUT_PACKAGE_H
#define KESTREL_ROBOT_SIM_INPUT_PACKAGE_H

#include <cstdint>

namespace kestrel_robot_sim
{
/// The values of one RTDE input package; fields that the recipe lacks stay zero, so their masks are clear.
struct InputPackage
{
  uint32_t speed_slider_mask = 0;             ///< bit 0: apply speed_slider_fraction
  double speed_slider_fraction = 0.0;         ///< 0 to 1
  uint8_t standard_digital_output_mask = 0;   ///< bit i selects standard output i
  uint8_t standard_digital_output = 0;        ///< bit i: value of standard output i
  uint8_t configurable_digital_output_mask = 0;
  uint8_t configurable_digital_output = 0;
  uint8_t tool_digital_output_mask = 0;       ///< bits 0-1 only
  uint8_t tool_digital_output = 0;
  uint8_t standard_analog_output_mask = 0;    ///< bit 0: output 0, bit 1: output 1
  uint8_t standard_analog_output_type = 0;    ///< bit i: 1 = voltage for output i
  double standard_analog_output_0 = 0.0;      ///< fraction 0 to 1 of the output's range
  double standard_analog_output_1 = 0.0;
};
}  // namespace kestrel_robot_sim

#endif
