#ifndef KESTREL_RTDE_DRIVER_RTDE_REQUIRED_FIELD_H
#define KESTREL_RTDE_DRIVER_RTDE_REQUIRED_FIELD_H

#include <kestrel_rtde_driver/rtde/field_type.h>

#include <string>

namespace kestrel_driver
{
namespace rtde_interface
{
/// An output field that the library's user reads from every sample, and the type that it reads it as.
struct RequiredField
{
  /// As the output recipe names it, e.g. "actual_q".
  std::string name;
  /// The type that the output recipe's answer must declare for it.
  FieldType type;
};
}  // namespace rtde_interface
}  // namespace kestrel_driver

#endif
