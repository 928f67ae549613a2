#ifndef KESTREL_RTDE_DRIVER_ROS_SAMPLE_FIELDS_H
#define KESTREL_RTDE_DRIVER_ROS_SAMPLE_FIELDS_H

#include <kestrel_rtde_driver/rtde/data_package.h>
#include <kestrel_rtde_driver/rtde/required_field.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrel_driver
{
/// The fields that the hardware interface takes from every sample: X(enumerator, RTDE name, type that it is read as).
/// The one list of them; sample_field::Field and SampleFields::required() are made from it.
#define KESTREL_SAMPLE_FIELDS(X)                                                                                  \
  X(ACTUAL_Q, "actual_q", VECTOR6D)                                                                               \
  X(ACTUAL_QD, "actual_qd", VECTOR6D)                                                                             \
  X(TARGET_SPEED_FRACTION, "target_speed_fraction", DOUBLE)                                                       \
  X(SPEED_SCALING, "speed_scaling", DOUBLE)                                                                       \
  X(RUNTIME_STATE_FIELD, "runtime_state", UINT32)                                                                 \
  X(ACTUAL_TCP_FORCE, "actual_TCP_force", VECTOR6D)                                                               \
  X(ACTUAL_TCP_POSE, "actual_TCP_pose", VECTOR6D)                                                                 \
  X(STANDARD_ANALOG_INPUT0, "standard_analog_input0", DOUBLE)                                                     \
  X(STANDARD_ANALOG_INPUT1, "standard_analog_input1", DOUBLE)                                                     \
  X(STANDARD_ANALOG_OUTPUT0, "standard_analog_output0", DOUBLE)                                                   \
  X(STANDARD_ANALOG_OUTPUT1, "standard_analog_output1", DOUBLE)                                                   \
  X(TOOL_MODE, "tool_mode", UINT32)                                                                               \
  X(TOOL_ANALOG_INPUT0, "tool_analog_input0", DOUBLE)                                                             \
  X(TOOL_ANALOG_INPUT1, "tool_analog_input1", DOUBLE)                                                             \
  X(TOOL_OUTPUT_VOLTAGE, "tool_output_voltage", INT32)                                                            \
  X(TOOL_OUTPUT_CURRENT, "tool_output_current", DOUBLE)                                                           \
  X(TOOL_TEMPERATURE, "tool_temperature", DOUBLE)                                                                 \
  X(ACTUAL_DIGITAL_INPUT_BITS, "actual_digital_input_bits", UINT64)                                               \
  X(ACTUAL_DIGITAL_OUTPUT_BITS, "actual_digital_output_bits", UINT64)                                             \
  X(ANALOG_IO_TYPES, "analog_io_types", UINT32)                                                                   \
  X(TOOL_ANALOG_INPUT_TYPES, "tool_analog_input_types", UINT32)                                                 \
  X(ROBOT_MODE, "robot_mode", INT32)                                                                              \
  X(SAFETY_MODE, "safety_mode", INT32)

/// The fields that the hardware interface takes from every sample, by their place in SampleFields::required().
namespace sample_field
{
#define KESTREL_SAMPLE_FIELD_ENUMERATOR(enumerator, name, type) enumerator,
enum Field : size_t
{
  KESTREL_SAMPLE_FIELDS(KESTREL_SAMPLE_FIELD_ENUMERATOR)
};
#undef KESTREL_SAMPLE_FIELD_ENUMERATOR
}  // namespace sample_field

/// Where the fields that the hardware interface takes are in the driver's sample package. The driver fills the
/// same package every cycle, so the names are looked up once per package layout.
class SampleFields
{
public:
  /// Every field, in the order of sample_field::Field, with the type that it is read as: the driver refuses a
  /// robot whose output recipe does not deliver them so. Real-time safe once built (by the first call).
  static const std::vector<rtde_interface::RequiredField>& required();

  /// Not real-time safe: reserves the indices' storage.
  SampleFields();

  /// Finds every field in package, unless its layout is the one they were last found in. Real-time safe: the
  /// indices' storage is reserved.
  void find(const rtde_interface::DataPackage& package);
  /// Where field is in the package last found; DataPackage::kAbsent when it lacks it. Real-time safe.
  rtde_interface::DataPackage::Index index(size_t field) const
  {
    return indices_[field];
  }
  /// Throws the std::runtime_error of a field that a sample lacks, naming it. Not real-time safe: allocates.
  [[noreturn]] static void missing(size_t field);

private:
  std::vector<rtde_interface::DataPackage::Index> indices_;
  uint64_t layout_ = 0;
};
}  // namespace kestrel_driver

#endif
