#ifndef KESTREL_RTDE_DRIVER_RTDE_INPUT_PACKAGE_H
#define KESTREL_RTDE_DRIVER_RTDE_INPUT_PACKAGE_H

#include <kestrel_rtde_driver/rtde/field_type.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrel_driver
{
namespace rtde_interface
{
/// The input fields that the writer sets.
enum class InputField
{
  SPEED_SLIDER_MASK,
  SPEED_SLIDER_FRACTION,
  STANDARD_DIGITAL_OUTPUT_MASK,
  STANDARD_DIGITAL_OUTPUT,
  CONFIGURABLE_DIGITAL_OUTPUT_MASK,
  CONFIGURABLE_DIGITAL_OUTPUT,
  TOOL_DIGITAL_OUTPUT_MASK,
  TOOL_DIGITAL_OUTPUT,
  STANDARD_ANALOG_OUTPUT_MASK,
  STANDARD_ANALOG_OUTPUT_TYPE,
  STANDARD_ANALOG_OUTPUT_0,
  STANDARD_ANALOG_OUTPUT_1,
  COUNT
};

/// The bytes of one input package of the recipe that the robot set up, header included. Every value is 0
/// until set; set() writes in the type that the robot declared for the field.
class InputPackage
{
public:
  /// names and types are the input recipe and the robot's answer, of equal length, that fit into one packet. Not
  /// real-time safe: allocates.
  InputPackage(uint8_t recipe_id, const std::vector<std::string>& names, const std::vector<FieldType>& types);

  /// Every value back to 0. Real-time safe.
  void clear();
  /// False when the recipe lacks the field or the robot declared a vector type for it. Real-time safe.
  bool set(InputField field, double value);

  /// The package's bytes and their number. Real-time safe.
  const uint8_t* data() const;
  size_t size() const;

private:
  /// Where a field of the recipe lies; size 0 when the recipe lacks it.
  struct Slot
  {
    FieldType type;
    size_t offset;
    size_t size;
  };

  std::vector<uint8_t> bytes_;
  std::array<Slot, static_cast<size_t>(InputField::COUNT)> slots_;
};
}  // namespace rtde_interface
}  // namespace kestrel_driver

#endif
