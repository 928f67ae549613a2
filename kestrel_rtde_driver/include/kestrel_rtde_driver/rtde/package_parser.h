#ifndef KESTREL_RTDE_DRIVER_RTDE_PACKAGE_PARSER_H
#define KESTREL_RTDE_DRIVER_RTDE_PACKAGE_PARSER_H

#include <kestrel_rtde_driver/rtde/data_package.h>
#include <kestrel_rtde_driver/rtde/field_type.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrel_driver
{
namespace rtde_interface
{
/// Decodes the values of an output sample into a DataPackage, by the types that the robot declared; offsets
/// and types are worked out once, for the session.
class PackageParser
{
public:
  /// names and types are the output recipe and the robot's answer to it, in recipe order, of equal length. Not
  /// real-time safe: allocates.
  PackageParser(const std::vector<std::string>& names, const std::vector<FieldType>& types);

  /// Bytes of the values of one sample (the recipe id not counted). Real-time safe.
  size_t valuesSize() const;
  /// Fills package, made with the names of this parser in their order, from valuesSize() bytes at values.
  /// Real-time safe: no value type allocates.
  void parse(const uint8_t* values, DataPackage& package) const;

private:
  /// One field of the recipe and where its value starts.
  struct Field
  {
    FieldType type;
    size_t offset;
  };

  std::vector<Field> fields_;
  size_t values_size_;
};
}  // namespace rtde_interface
}  // namespace kestrel_driver

#endif
