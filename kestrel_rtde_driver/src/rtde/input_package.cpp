/*
 * Lays out one outgoing data package for a recipe once and afterwards rewrites its values in
 * place. The constructor puts the fields behind the header and recipe id, in recipe order, and
 * notes where each known one sits. A sender then calls clear(), set() for each value, and passes
 * data() and size() to the socket; without clear(), values of the previous send would go out
 * again.
 */
#include <kestrel_rtde_driver/comm/big_endian.h>
#include <kestrel_rtde_driver/rtde/input_package.h>
#include <kestrel_rtde_driver/rtde/packet_type.h>

#include <algorithm>

namespace kestrel_driver
{
namespace rtde_interface
{
namespace
{
/// The recipe names of InputField, in its order.
constexpr std::array<const char*, static_cast<size_t>(InputField::COUNT)> INPUT_FIELD_NAMES{
  "speed_slider_mask",
  "speed_slider_fraction",
  "standard_digital_output_mask",
  "standard_digital_output",
  "configurable_digital_output_mask",
  "configurable_digital_output",
  "tool_digital_output_mask",
  "tool_digital_output",
  "standard_analog_output_mask",
  "standard_analog_output_type",
  "standard_analog_output_0",
  "standard_analog_output_1",
};

/// Header and recipe id.
constexpr size_t kValuesOffset = kPacketHeaderSize + 1;
}  // namespace

InputPackage::InputPackage(const uint8_t recipe_id, const std::vector<std::string>& names,
                           const std::vector<FieldType>& types)
  : bytes_(kValuesOffset), slots_()
{
  for (size_t i = 0; i < names.size(); ++i)
  {
    // A name that is not in the table still takes up its bytes below, so later fields keep their
    // place, but it gets no slot and stays zero.
    const auto known = std::find(INPUT_FIELD_NAMES.begin(), INPUT_FIELD_NAMES.end(), names[i]);
    const size_t size = wireSize(types[i]);
    if (known != INPUT_FIELD_NAMES.end())
    {
      // The offset is the size before the package grows: with a 3-byte header the first value sits
      // at byte 4, and a second one behind a 4-byte field at byte 8.
      slots_[static_cast<size_t>(known - INPUT_FIELD_NAMES.begin())] = { types[i], bytes_.size(), size };
    }
    bytes_.resize(bytes_.size() + size);
  }
  // The length counts the header too, and it is written once because the package does not change
  // size after construction.
  comm::writeBigEndian(static_cast<uint16_t>(bytes_.size()), bytes_.data());
  bytes_[2] = static_cast<uint8_t>(PacketType::DATA_PACKAGE);
  bytes_[3] = recipe_id;
}

void InputPackage::clear()
{
  std::fill(bytes_.begin() + kValuesOffset, bytes_.end(), 0);
}

bool InputPackage::set(const InputField field, const double value)
{
  const Slot& slot = slots_[static_cast<size_t>(field)];
  // A slot of size 0 belongs to a field that the recipe lacks; set() then returns false and writes
  // nothing.
  return slot.size > 0 && encodeScalar(slot.type, value, bytes_.data() + slot.offset);
}

const uint8_t* InputPackage::data() const
{
  return bytes_.data();
}

size_t InputPackage::size() const
{
  return bytes_.size();
}
}  // namespace rtde_interface
}  // namespace kestrel_driver
