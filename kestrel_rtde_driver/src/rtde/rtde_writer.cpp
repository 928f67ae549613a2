/*
 * Checks the arguments of an output command and turns them into field assignments for
 * Impl::send(). Mask and value travel in one list, and so in one package, which keeps the robot
 * from seeing a mask without its value. The mask has the bit of the addressed output alone, so the
 * others are left as they are. A false result means that the arguments were refused or that the
 * package was not sent.
 */
#include <kestrel_rtde_driver/rtde/rtde_writer.h>
#include <kestrel_rtde_driver/rtde/rtde_writer_impl.h>

namespace kestrel_driver
{
namespace rtde_interface
{
namespace
{
// These sizes are exclusive limits: pins 0 to 7 are accepted in a bank of 8.
constexpr uint8_t kDigitalBankSize = 8;
constexpr uint8_t kToolOutputs = 2;
constexpr uint8_t kAnalogOutputs = 2;

/// A fraction 0 to 1; NaN is not one.
bool isFraction(const double value)
{
  return value >= 0.0 && value <= 1.0;
}

/// Sets one output of a bank of digital outputs.
bool sendDigital(RTDEWriter::Impl& impl, const InputField mask_field, const InputField value_field,
                 const uint8_t bank_size, const uint8_t pin, const bool value)
{
  // The check also protects the shift below, which is undefined for a pin of 32 or more.
  if (pin >= bank_size)
  {
    return false;
  }
  // Pin 3 gives the bit 8: switching it on sends mask 8 and value 8, switching it off mask 8 and
  // value 0. A double holds these small integers exactly.
  const double bit = static_cast<double>(1u << pin);
  return impl.send({ { mask_field, bit }, { value_field, value ? bit : 0.0 } });
}
}  // namespace

RTDEWriter::RTDEWriter(Impl& impl) : impl_(impl)
{
}

bool RTDEWriter::sendSpeedSlider(const double speed_slider_fraction)
{
  // The && stops before send() when the fraction is refused, so nothing is queued.
  return isFraction(speed_slider_fraction) &&
         impl_.send({ { InputField::SPEED_SLIDER_MASK, 1.0 }, { InputField::SPEED_SLIDER_FRACTION, speed_slider_fraction } });
}

bool RTDEWriter::sendStandardDigitalOutput(const uint8_t output_pin, const bool value)
{
  return sendDigital(impl_, InputField::STANDARD_DIGITAL_OUTPUT_MASK, InputField::STANDARD_DIGITAL_OUTPUT,
                     kDigitalBankSize, output_pin, value);
}

bool RTDEWriter::sendConfigurableDigitalOutput(const uint8_t output_pin, const bool value)
{
  return sendDigital(impl_, InputField::CONFIGURABLE_DIGITAL_OUTPUT_MASK, InputField::CONFIGURABLE_DIGITAL_OUTPUT,
                     kDigitalBankSize, output_pin, value);
}

bool RTDEWriter::sendToolDigitalOutput(const uint8_t output_pin, const bool value)
{
  return sendDigital(impl_, InputField::TOOL_DIGITAL_OUTPUT_MASK, InputField::TOOL_DIGITAL_OUTPUT, kToolOutputs,
                     output_pin, value);
}

bool RTDEWriter::sendStandardAnalogOuput(const uint8_t output_pin, const double value)
{
  if (output_pin >= kAnalogOutputs || !isFraction(value))
  {
    return false;
  }
  // Mask and type use the same bit, while the value has a field for each output: pin 1 sends mask
  // 2, type 2 and its value in STANDARD_ANALOG_OUTPUT_1.
  const double bit = static_cast<double>(1u << output_pin);
  const InputField value_field =
      output_pin == 0 ? InputField::STANDARD_ANALOG_OUTPUT_0 : InputField::STANDARD_ANALOG_OUTPUT_1;
  // The value is a fraction of the output's range; the writer always asks for the voltage range.
  return impl_.send({ { InputField::STANDARD_ANALOG_OUTPUT_MASK, bit },
                      { InputField::STANDARD_ANALOG_OUTPUT_TYPE, bit },
                      { value_field, value } });
}
}  // namespace rtde_interface
}  // namespace kestrel_driver
