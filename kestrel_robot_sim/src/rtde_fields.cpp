/*
 * Maps protocol field names to the code that moves their values between structs and the wire. Two
 * static tables hold a name, a wire type and a small function for each field: output entries write
 * one Sample member, input entries read one InputPackage member. A recipe set-up looks its names
 * up here and may keep the returned pointers, since the tables last as long as the program. The
 * type then gives the name to announce and the bytes to expect.
 */
#include <kestrel_robot_sim/rtde_fields.h>

#include <algorithm>
#include <iterator>

namespace kestrel_robot_sim
{
namespace
{
// Each entry names a Sample member once; the macro keeps name and member from drifting apart.
#define KESTREL_OUTPUT(name, type, member)                                                                        \
  {                                                                                                               \
    name, FieldType::type, [](const Sample& s, WireWriter& w) { w.put(s.member); }                                \
  }

// The stated type must agree with the member's C++ type: the type gives the announced name and
// size, while the function writes the member as it is. Names are spelled out because some differ
// from their member, such as actual_TCP_pose.
const OutputField kOutputFields[] = {
  KESTREL_OUTPUT("timestamp", DOUBLE, timestamp),
  KESTREL_OUTPUT("actual_q", VECTOR6D, actual_q),
  KESTREL_OUTPUT("actual_qd", VECTOR6D, actual_qd),
  KESTREL_OUTPUT("target_q", VECTOR6D, target_q),
  KESTREL_OUTPUT("actual_TCP_pose", VECTOR6D, actual_tcp_pose),
  KESTREL_OUTPUT("actual_TCP_force", VECTOR6D, actual_tcp_force),
  KESTREL_OUTPUT("target_speed_fraction", DOUBLE, target_speed_fraction),
  KESTREL_OUTPUT("speed_scaling", DOUBLE, speed_scaling),
  KESTREL_OUTPUT("runtime_state", UINT32, runtime_state),
  KESTREL_OUTPUT("robot_mode", INT32, robot_mode),
  KESTREL_OUTPUT("safety_mode", INT32, safety_mode),
  KESTREL_OUTPUT("actual_digital_input_bits", UINT64, digital_input_bits),
  KESTREL_OUTPUT("actual_digital_output_bits", UINT64, digital_output_bits),
  KESTREL_OUTPUT("standard_analog_input0", DOUBLE, analog_input[0]),
  KESTREL_OUTPUT("standard_analog_input1", DOUBLE, analog_input[1]),
  KESTREL_OUTPUT("standard_analog_output0", DOUBLE, analog_output[0]),
  KESTREL_OUTPUT("standard_analog_output1", DOUBLE, analog_output[1]),
  KESTREL_OUTPUT("analog_io_types", UINT32, analog_io_types),
  KESTREL_OUTPUT("tool_mode", UINT32, tool_mode),
  KESTREL_OUTPUT("tool_analog_input0", DOUBLE, tool_analog_input[0]),
  KESTREL_OUTPUT("tool_analog_input1", DOUBLE, tool_analog_input[1]),
  KESTREL_OUTPUT("tool_analog_input_types", UINT32, tool_analog_input_types),
  KESTREL_OUTPUT("tool_output_voltage", INT32, tool_output_voltage),
  KESTREL_OUTPUT("tool_output_current", DOUBLE, tool_output_current),
  KESTREL_OUTPUT("tool_temperature", DOUBLE, tool_temperature),
};
#undef KESTREL_OUTPUT

// Input names equal their InputPackage members, so the name is made from the member; renaming a
// member therefore renames the protocol field too.
#define KESTREL_INPUT(type, member)                                                                               \
  {                                                                                                               \
    #member, FieldType::type, [](WireReader& r, InputPackage& p) { r.get(p.member); }                             \
  }

// The order here has no effect on the wire: packages follow the order of names in the client's
// recipe.
const InputField kInputFields[] = {
  KESTREL_INPUT(UINT32, speed_slider_mask),
  KESTREL_INPUT(DOUBLE, speed_slider_fraction),
  KESTREL_INPUT(UINT8, standard_digital_output_mask),
  KESTREL_INPUT(UINT8, standard_digital_output),
  KESTREL_INPUT(UINT8, configurable_digital_output_mask),
  KESTREL_INPUT(UINT8, configurable_digital_output),
  KESTREL_INPUT(UINT8, tool_digital_output_mask),
  KESTREL_INPUT(UINT8, tool_digital_output),
  KESTREL_INPUT(UINT8, standard_analog_output_mask),
  KESTREL_INPUT(UINT8, standard_analog_output_type),
  KESTREL_INPUT(DOUBLE, standard_analog_output_0),
  KESTREL_INPUT(DOUBLE, standard_analog_output_1),
};
#undef KESTREL_INPUT

// Linear search for an exact, case-sensitive match; the result points into the table itself, or is
// nullptr for an unknown name.
template <typename Field, size_t N>
const Field* findField(const Field (&fields)[N], std::string_view name)
{
  const auto it = std::find_if(std::begin(fields), std::end(fields), [&](const Field& f) { return name == f.name; });
  return it == std::end(fields) ? nullptr : it;
}
}  // namespace

const char* typeName(FieldType type)
{
  switch (type)
  {
    case FieldType::UINT8:
      return "UINT8";
    case FieldType::UINT32:
      return "UINT32";
    case FieldType::UINT64:
      return "UINT64";
    case FieldType::INT32:
      return "INT32";
    case FieldType::DOUBLE:
      return "DOUBLE";
    case FieldType::VECTOR6D:
      return "VECTOR6D";
  }
  return "NOT_FOUND";
}

// Bytes one field takes on the wire; VECTOR6D is six doubles, 6 * 8 = 48. Recipe sizes are sums of
// these, so timestamp with actual_q takes 8 + 48 = 56.
size_t wireSize(FieldType type)
{
  switch (type)
  {
    case FieldType::UINT8:
      return 1;
    case FieldType::UINT32:
    case FieldType::INT32:
      return 4;
    case FieldType::UINT64:
    case FieldType::DOUBLE:
      return 8;
    case FieldType::VECTOR6D:
      return 48;
  }
  return 0;
}

const OutputField* findOutputField(std::string_view name)
{
  return findField(kOutputFields, name);
}

const InputField* findInputField(std::string_view name)
{
  return findField(kInputFields, name);
}
}  // namespace kestrel_robot_sim
