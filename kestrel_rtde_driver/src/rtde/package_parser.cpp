/*
 * Computes each output field's offset once, then decodes whole samples by recipe position.
 */
#include <kestrel_rtde_driver/rtde/package_parser.h>

namespace kestrel_driver
{
namespace rtde_interface
{
PackageParser::PackageParser(const std::vector<std::string>& names, const std::vector<FieldType>& types)
  : values_size_(0)
{
  fields_.reserve(names.size());
  for (size_t i = 0; i < names.size(); ++i)
  {
    fields_.push_back({ types[i], values_size_ });
    // DOUBLE, UINT32, VECTOR6D get offsets 0, 8, 12 and a total of 60.
    values_size_ += wireSize(types[i]);
  }
}

size_t PackageParser::valuesSize() const
{
  return values_size_;
}

// values must hold valuesSize() bytes; nothing is checked here.
void PackageParser::parse(const uint8_t* values, DataPackage& package) const
{
  for (size_t i = 0; i < fields_.size(); ++i)
  {
    package.setData(i, decodeField(fields_[i].type, values + fields_[i].offset));
  }
}
}  // namespace rtde_interface
}  // namespace kestrel_driver
