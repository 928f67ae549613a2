#include <kestrel_rtde_driver/ros/sample_fields.h>

#include <stdexcept>
#include <string>

namespace kestrel_driver
{
const std::vector<rtde_interface::RequiredField>& SampleFields::required()
{
  using rtde_interface::FieldType;
  static const std::vector<rtde_interface::RequiredField> fields{
    { "actual_q", FieldType::VECTOR6D },
    { "actual_qd", FieldType::VECTOR6D },
    { "target_speed_fraction", FieldType::DOUBLE },
    { "speed_scaling", FieldType::DOUBLE },
    { "runtime_state", FieldType::UINT32 },
    { "actual_TCP_force", FieldType::VECTOR6D },
    { "actual_TCP_pose", FieldType::VECTOR6D },
    { "standard_analog_input0", FieldType::DOUBLE },
    { "standard_analog_input1", FieldType::DOUBLE },
    { "standard_analog_output0", FieldType::DOUBLE },
    { "standard_analog_output1", FieldType::DOUBLE },
    { "tool_mode", FieldType::UINT32 },
    { "tool_analog_input0", FieldType::DOUBLE },
    { "tool_analog_input1", FieldType::DOUBLE },
    { "tool_output_voltage", FieldType::INT32 },
    { "tool_output_current", FieldType::DOUBLE },
    { "tool_temperature", FieldType::DOUBLE },
    { "actual_digital_input_bits", FieldType::UINT64 },
    { "actual_digital_output_bits", FieldType::UINT64 },
    { "analog_io_types", FieldType::UINT32 },
    { "tool_analog_input_types", FieldType::UINT32 },
    { "robot_mode", FieldType::INT32 },
    { "safety_mode", FieldType::INT32 },
  };
  return fields;
}

SampleFields::SampleFields()
{
  indices_.reserve(required().size());
}

void SampleFields::find(const rtde_interface::DataPackage& package)
{
  if (package.layout() == layout_)
  {
    return;
  }
  indices_.clear();
  for (const rtde_interface::RequiredField& field : required())
  {
    indices_.push_back(package.indexOf(field.name));
  }
  layout_ = package.layout();
}

void SampleFields::missing(const size_t field)
{
  throw std::runtime_error("Did not find '" + required()[field].name +
                           "' in data sent from robot. This should not happen!");
}
}  // namespace kestrel_driver
