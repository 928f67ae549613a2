/*
 * Checks a robot sample for values that cannot be used and limits its speed fractions. findFault()
 * passes the fields through one FaultFinder, which remembers the first bad value and ignores later
 * ones, so the order of the checks decides which fault is reported. clampSpeeds() changes the
 * sample in place.
 */
#include <kestrel_rtde_driver/ros/robot_sample.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrel_driver
{
namespace
{
/// Checks values in order and keeps the first fault.
class FaultFinder
{
public:
  /// Every value must be finite.
  template <size_t N>
  void finite(const char* field, const std::array<double, N>& values)
  {
    for (const double value : values)
    {
      check(field, value, std::isfinite(value));
    }
  }
  void finite(const char* field, const double value)
  {
    check(field, value, std::isfinite(value));
  }
  /// The value goes out as a float32 message field.
  void finiteAsFloat(const char* field, const double value)
  {
    // Comparisons with NaN are false, so NaN fails here as infinity does, and so does a finite
    // double such as 1e39 that is too large for a float.
    check(field, value, std::fabs(value) <= std::numeric_limits<float>::max());
  }
  /// The three values from first on form a vector whose length can be computed.
  void finiteLength(const char* field, const vector6d_t& values, const size_t first)
  {
    // Finite components are not enough: 1e200 squared overflows a double, which makes the length
    // infinite. The fault then carries the length, not a component.
    const double length = std::sqrt(std::pow(values[first], 2) + std::pow(values[first + 1], 2) +
                                    std::pow(values[first + 2], 2));
    check(field, length, std::isfinite(length));
  }

  SampleFault fault() const
  {
    return fault_;
  }

private:
  void check(const char* field, const double value, const bool usable)
  {
    // A null field marks that no fault has been found yet.
    if (!usable && fault_.field == nullptr)
    {
      fault_ = { field, value };
    }
  }

  SampleFault fault_;
};
}  // namespace

SampleFault findFault(const RobotSample& sample)
{
  FaultFinder check;
  check.finite("actual_q", sample.joint_positions);
  check.finite("actual_qd", sample.joint_velocities);
  check.finite("target_speed_fraction", sample.target_speed_fraction);
  check.finite("speed_scaling", sample.speed_scaling);
  check.finiteLength("actual_TCP_force", sample.tcp_force, 0);
  check.finiteLength("actual_TCP_force", sample.tcp_force, 3);
  check.finite("actual_TCP_pose", sample.tcp_pose);
  // Only the last three pose values need a length; for the first three, being finite is enough.
  check.finiteLength("actual_TCP_pose", sample.tcp_pose, 3);
  check.finiteAsFloat("standard_analog_input0", sample.standard_analog_input[0]);
  check.finiteAsFloat("standard_analog_input1", sample.standard_analog_input[1]);
  check.finiteAsFloat("standard_analog_output0", sample.standard_analog_output[0]);
  check.finiteAsFloat("standard_analog_output1", sample.standard_analog_output[1]);
  check.finiteAsFloat("tool_analog_input0", sample.tool_analog_input[0]);
  check.finiteAsFloat("tool_analog_input1", sample.tool_analog_input[1]);
  check.finiteAsFloat("tool_output_current", sample.tool_output_current);
  check.finiteAsFloat("tool_temperature", sample.tool_temperature);
  return check.fault();
}

void clampSpeeds(RobotSample& sample)
{
  // A reading of 1.02 becomes 1.0. NaN would pass through std::clamp unchanged, so findFault() has
  // to rule it out beforehand.
  sample.target_speed_fraction = std::clamp(sample.target_speed_fraction, 0.0, 1.0);
  sample.speed_scaling = std::clamp(sample.speed_scaling, 0.0, 1.0);
}
}  // namespace kestrel_driver
