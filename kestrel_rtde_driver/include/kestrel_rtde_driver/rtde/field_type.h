#ifndef KESTREL_RTDE_DRIVER_RTDE_FIELD_TYPE_H
#define KESTREL_RTDE_DRIVER_RTDE_FIELD_TYPE_H

#include <kestrel_rtde_driver/rtde/data_package.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace kestrel_driver
{
namespace rtde_interface
{
/// The type that the robot declares for a recipe field.
enum class FieldType
{
  BOOL,
  UINT8,
  UINT32,
  UINT64,
  INT32,
  DOUBLE,
  VECTOR3D,
  VECTOR6D,
  VECTOR6INT32,
  VECTOR6UINT32
};

/// The type with this wire name; false when name is none of them. Real-time safe.
bool parseFieldType(const std::string& name, FieldType& type);
/// The wire name of type, e.g. "VECTOR6D". Real-time safe.
const char* fieldTypeName(FieldType type);
/// Bytes that one value of type takes on the wire. Real-time safe.
size_t wireSize(FieldType type);
/// The value of type stored at in (wireSize(type) bytes). Real-time safe: no wire type is a string.
DataVariant decodeField(FieldType type, const uint8_t* in);
/// Stores value at out in type, converted; false, writing nothing, for the vector types. Real-time safe.
bool encodeScalar(FieldType type, double value, uint8_t* out);
}  // namespace rtde_interface
}  // namespace kestrel_driver

#endif
