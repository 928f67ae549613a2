/*
 * Keeps the position of each required field in a data package, so that the names are looked up
 * once per package layout and not for every sample. Positions stand in the order of required().
 */
#include <kestrel_rtde_driver/ros/sample_fields.h>

#include <stdexcept>
#include <string>

namespace kestrel_driver
{
const std::vector<rtde_interface::RequiredField>& SampleFields::required()
{
  using rtde_interface::FieldType;
#define KESTREL_SAMPLE_FIELD_ENTRY(enumerator, name, type) { name, FieldType::type },
  // The field list macro expands to one entry per field; the enumerator is dropped here and only
  // name and type are kept.
  static const std::vector<rtde_interface::RequiredField> fields{ KESTREL_SAMPLE_FIELDS(KESTREL_SAMPLE_FIELD_ENTRY) };
#undef KESTREL_SAMPLE_FIELD_ENTRY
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
