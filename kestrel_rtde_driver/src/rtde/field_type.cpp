/*
 * Translates between the RTDE protocol's field types and C++ values: type names to enumerators and
 * back, big-endian bytes to a variant, and a double to the bytes of a scalar field. One table
 * holds names and sizes for all of them. Decoding and encoding check no buffer length, so the
 * caller must provide wireSize(type) bytes.
 */
#include <kestrel_rtde_driver/comm/big_endian.h>
#include <kestrel_rtde_driver/rtde/field_type.h>

#include <array>
#include <cmath>
#include <limits>

namespace kestrel_driver
{
namespace rtde_interface
{
namespace
{
/// A type's wire name and size.
struct TypeInfo
{
  FieldType type;
  const char* name;
  size_t size;
};

// Looked up by the enumerator's number as well as searched by name, so the rows must stand in the
// order in which FieldType numbers its types.
constexpr std::array<TypeInfo, 10> kTypes{ {
    { FieldType::BOOL, "BOOL", 1 },
    { FieldType::UINT8, "UINT8", 1 },
    { FieldType::UINT32, "UINT32", 4 },
    { FieldType::UINT64, "UINT64", 8 },
    { FieldType::INT32, "INT32", 4 },
    { FieldType::DOUBLE, "DOUBLE", 8 },
    { FieldType::VECTOR3D, "VECTOR3D", 24 },
    { FieldType::VECTOR6D, "VECTOR6D", 48 },
    { FieldType::VECTOR6INT32, "VECTOR6INT32", 24 },
    { FieldType::VECTOR6UINT32, "VECTOR6UINT32", 24 },
} };

template <typename Array>
Array readArray(const uint8_t* in)
{
  using Element = typename Array::value_type;
  Array values;
  for (size_t i = 0; i < values.size(); ++i)
  {
    values[i] = comm::readBigEndian<Element>(in + i * sizeof(Element));
  }
  return values;
}

/// value converted to the integer I, saturating at I's range; NaN becomes 0.
template <typename I>
I saturate(const double value)
{
  if (std::isnan(value))
  {
    return 0;
  }
  if (value <= static_cast<double>(std::numeric_limits<I>::min()))
  {
    return std::numeric_limits<I>::min();
  }
  // The comparison includes equality because the largest uint64_t has no exact double and becomes
  // 2^64, one more than fits. Such a value must stop here, before the cast below.
  if (value >= static_cast<double>(std::numeric_limits<I>::max()))
  {
    return std::numeric_limits<I>::max();
  }
  // Rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
  return static_cast<I>(std::round(value));
}
}  // namespace

bool parseFieldType(const std::string& name, FieldType& type)
{
  for (const TypeInfo& info : kTypes)
  {
    if (name == info.name)
    {
      type = info.type;
      return true;
    }
  }
  // An unknown name leaves type as it was.
  return false;
}

const char* fieldTypeName(const FieldType type)
{
  return kTypes[static_cast<size_t>(type)].name;
}

size_t wireSize(const FieldType type)
{
  return kTypes[static_cast<size_t>(type)].size;
}

DataVariant decodeField(const FieldType type, const uint8_t* in)
{
  switch (type)
  {
    case FieldType::BOOL:
      return in[0] != 0;
    case FieldType::UINT8:
      return in[0];
    case FieldType::UINT32:
      return comm::readBigEndian<uint32_t>(in);
    case FieldType::UINT64:
      return comm::readBigEndian<uint64_t>(in);
    case FieldType::INT32:
      return comm::readBigEndian<int32_t>(in);
    case FieldType::DOUBLE:
      return comm::readBigEndian<double>(in);
    case FieldType::VECTOR3D:
      return readArray<vector3d_t>(in);
    case FieldType::VECTOR6D:
      return readArray<vector6d_t>(in);
    case FieldType::VECTOR6INT32:
      return readArray<vector6int32_t>(in);
    case FieldType::VECTOR6UINT32:
      return readArray<vector6uint32_t>(in);
  }
  return DataVariant();
}

bool encodeScalar(const FieldType type, const double value, uint8_t* out)
{
  switch (type)
  {
    case FieldType::BOOL:
      out[0] = value != 0.0 ? 1 : 0;
      return true;
    case FieldType::UINT8:
      out[0] = saturate<uint8_t>(value);
      return true;
    case FieldType::UINT32:
      comm::writeBigEndian(saturate<uint32_t>(value), out);
      return true;
    case FieldType::UINT64:
      comm::writeBigEndian(saturate<uint64_t>(value), out);
      return true;
    case FieldType::INT32:
      comm::writeBigEndian(saturate<int32_t>(value), out);
      return true;
    case FieldType::DOUBLE:
      comm::writeBigEndian(value, out);
      return true;
    default:
      // Vector types are not scalars: nothing is written to out.
      return false;
  }
}
}  // namespace rtde_interface
}  // namespace kestrel_driver
