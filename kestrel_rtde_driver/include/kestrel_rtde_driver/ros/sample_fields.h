#ifndef KESTREL_RTDE_DRIVER_ROS_SAMPLE_FIELDS_H
#define KESTREL_RTDE_DRIVER_ROS_SAMPLE_FIELDS_H

#include <kestrel_rtde_driver/rtde/data_package.h>
#include <kestrel_rtde_driver/rtde/required_field.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrel_driver
{
/// The fields that the hardware interface takes from every sample, by their place in SampleFields::required().
namespace sample_field
{
enum Field : size_t
{
  ACTUAL_Q,
  ACTUAL_QD,
  TARGET_SPEED_FRACTION,
  SPEED_SCALING,
  RUNTIME_STATE_FIELD,
  ACTUAL_TCP_FORCE,
  ACTUAL_TCP_POSE,
  STANDARD_ANALOG_INPUT0,
  STANDARD_ANALOG_INPUT1,
  STANDARD_ANALOG_OUTPUT0,
  STANDARD_ANALOG_OUTPUT1,
  TOOL_MODE,
  TOOL_ANALOG_INPUT0,
  TOOL_ANALOG_INPUT1,
  TOOL_OUTPUT_VOLTAGE,
  TOOL_OUTPUT_CURRENT,
  TOOL_TEMPERATURE,
  ACTUAL_DIGITAL_INPUT_BITS,
  ACTUAL_DIGITAL_OUTPUT_BITS,
  ANALOG_IO_TYPES,
  TOOL_ANALOG_INPUT_TYPES,
  ROBOT_MODE,
  SAFETY_MODE,
};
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
  /// Where field is in the package last found; DataPackage::ABSENT when it lacks it. Real-time safe.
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
