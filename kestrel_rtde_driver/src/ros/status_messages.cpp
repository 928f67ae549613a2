/*
 * Fills the I/O, tool and pose messages from robot data. prepareIOStates() sizes the I/O lists and
 * numbers their pins once; fillIOStates() then overwrites only the states, so it can run
 * repeatedly on the same message without resizing it.
 */
#include <kestrel_rtde_driver/ros/status_messages.h>

#include <vector>

namespace kestrel_driver
{
namespace
{
/// Sizes a list of I/O states and numbers its pins 0, 1, ...
template <typename State>
void numberPins(std::vector<State>& states, size_t count)
{
  states.resize(count);
  for (size_t pin = 0; pin < count; ++pin)
  {
    states[pin].pin = static_cast<uint8_t>(pin);
  }
}

/// Overwrites the state of every prepared element from the bit or value of the same index.
template <typename State, typename Source>
void copyStates(const Source& source, std::vector<State>& states)
{
  // The source sets the bound, so the list must already hold at least that many elements;
  // prepareIOStates() has to run first.
  for (size_t pin = 0; pin < source.size(); ++pin)
  {
    // Casting to the message's own field type lets one template serve both bits and doubles.
    states[pin].state = static_cast<decltype(State::state)>(source[pin]);
  }
}
}  // namespace

void prepareIOStates(ur_msgs::IOStates& msg)
{
  // The temporaries serve only for their sizes, 18 digital and 2 analog, and repeat the parameter
  // types of fillIOStates(); the two must change together.
  numberPins(msg.digital_in_states, std::bitset<18>().size());
  numberPins(msg.digital_out_states, std::bitset<18>().size());
  numberPins(msg.analog_in_states, std::array<double, 2>().size());
  numberPins(msg.analog_out_states, std::array<double, 2>().size());
}

void fillIOStates(const std::bitset<18>& digital_in, const std::bitset<18>& digital_out,
                  const std::array<double, 2>& analog_in, const std::array<double, 2>& analog_out,
                  ur_msgs::IOStates& msg)
{
  copyStates(digital_in, msg.digital_in_states);
  copyStates(digital_out, msg.digital_out_states);
  copyStates(analog_in, msg.analog_in_states);
  copyStates(analog_out, msg.analog_out_states);
}

void fillToolData(const uint32_t tool_mode, const std::bitset<2>& analog_input_types,
                  const std::array<double, 2>& analog_input, const int32_t output_voltage, const double output_current,
                  const double temperature, ur_msgs::ToolDataMsg& msg)
{
  msg.tool_mode = static_cast<uint8_t>(tool_mode);
  // Index 0 of the types and of the values goes to the fields ending in 2, and index 1 to those
  // ending in 3.
  msg.analog_input_range2 = analog_input_types[0];
  msg.analog_input_range3 = analog_input_types[1];
  msg.analog_input2 = analog_input[0];
  msg.analog_input3 = analog_input[1];
  msg.tool_output_voltage = static_cast<uint8_t>(output_voltage);
  msg.tool_current = static_cast<float>(output_current);
  msg.tool_temperature = static_cast<float>(temperature);
}

void fillPose(const geometry_msgs::TransformStamped& tcp_transform, tf2_msgs::TFMessage& msg)
{
  // Resizing to one element instead of appending keeps a reused message from growing with every
  // call.
  msg.transforms.resize(1);
  msg.transforms.front() = tcp_transform;
}
}  // namespace kestrel_driver
