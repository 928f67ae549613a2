#ifndef KESTREL_ROBOT_SIM_RTDE_FIELDS_H
#define KESTREL_ROBOT_SIM_RTDE_FIELDS_H

#include <kestrel_robot_sim/input_package.h>
#include <kestrel_robot_sim/sample.h>
#include <kestrel_robot_sim/wire.h>

#include <cstddef>
#include <string_view>

namespace kestrel_robot_sim
{
/// The wire types that the robot's fields use.
enum class FieldType
{
  UINT8,
  UINT32,
  UINT64,
  INT32,
  DOUBLE,
  VECTOR6D
};

/// The type's name in set-up replies. Real-time safe.
const char* typeName(FieldType type);

/// Bytes of one value on the wire. Real-time safe.
size_t wireSize(FieldType type);

/// An output field that a recipe may name.
struct OutputField
{
  const char* name;
  FieldType type;
  void (*write)(const Sample& sample, WireWriter& out);  ///< appends the field's value
};

/// An input field that a recipe may name.
struct InputField
{
  const char* name;
  FieldType type;
  void (*read)(WireReader& in, InputPackage& package);  ///< takes the field's value
};

/// The output field of that name, or nullptr. Real-time safe.
const OutputField* findOutputField(std::string_view name);

/// The input field of that name, or nullptr. Real-time safe.
const InputField* findInputField(std::string_view name);
}  // namespace kestrel_robot_sim

#endif
