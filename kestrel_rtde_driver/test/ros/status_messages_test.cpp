// The status messages that the control loop fills: "io_states", "tool_data" and "/tf".
#include <kestrel_rtde_driver/ros/status_messages.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
/// The pins of a list of states, in order.
template <typename State>
std::vector<int> pins(const std::vector<State>& states)
{
  std::vector<int> numbers;
  for (const State& state : states)
  {
    // Widens the pin to int, so lists of digital and analog states can both be compared with
    // count().
    numbers.push_back(state.pin);
  }
  return numbers;
}

// The numbers from 0 to n - 1: count(2) gives 0 and 1.
std::vector<int> count(int n)
{
  std::vector<int> numbers;
  for (int i = 0; i < n; ++i)
  {
    numbers.push_back(i);
  }
  return numbers;
}
}  // namespace

// prepareIOStates sizes the lists and numbers the pins; fillIOStates then only writes states, so
// it can run each cycle without allocating.
TEST(StatusMessages, IOStatesAreNumberedOnceAndFilledInPlace)
{
  ur_msgs::IOStates msg;
  kestrel_driver::prepareIOStates(msg);
  EXPECT_EQ(pins(msg.digital_in_states), count(18));
  EXPECT_EQ(pins(msg.digital_out_states), count(18));
  EXPECT_EQ(pins(msg.analog_in_states), count(2));
  EXPECT_EQ(pins(msg.analog_out_states), count(2));
  EXPECT_TRUE(msg.flag_states.empty());

  // An unchanged address after the fill shows that the list was not reallocated.
  const ur_msgs::Digital* const digital_storage = msg.digital_in_states.data();
  // 0b101 sets pins 0 and 2, and 1 shifted by 17 sets the last of the 18, which covers both ends
  // of the bit order.
  kestrel_driver::fillIOStates(std::bitset<18>(0b101), std::bitset<18>(1ul << 17), { 0.1, 5.0 }, { 0.3, 2.5 }, msg);
  EXPECT_EQ(msg.digital_in_states.data(), digital_storage);
  for (size_t pin = 0; pin < 18; ++pin)
  {
    EXPECT_EQ(msg.digital_in_states[pin].state, pin == 0 || pin == 2) << pin;
    EXPECT_EQ(msg.digital_out_states[pin].state, pin == 17) << pin;
  }
  // The states are floats, so the expected values need the f suffix: 0.1 as a double differs from
  // 0.1f.
  EXPECT_EQ(msg.analog_in_states[0].state, 0.1f);
  EXPECT_EQ(msg.analog_in_states[1].state, 5.0f);
  EXPECT_EQ(msg.analog_out_states[0].state, 0.3f);
  EXPECT_EQ(msg.analog_out_states[1].state, 2.5f);
  // Filling must leave the pin numbers alone.
  EXPECT_EQ(pins(msg.digital_in_states), count(18));
}

// Mode and voltage keep only their low 8 bits: 0x1f9 is 505 and becomes 249, a voltage of 256
// becomes 0 and -1 becomes 255. Bit 0 of the input types goes to range2 and bit 1 to range3, so
// 0b10 gives 0 and 1.
TEST(StatusMessages, ToolDataCarriesEachValueInItsFieldCutToTheFieldsWidth)
{
  struct Case
  {
    uint32_t tool_mode;
    uint32_t input_types;
    int32_t output_voltage;
    uint8_t mode;
    int8_t range2, range3;
    uint8_t voltage;
  };
  const std::vector<Case> cases = {
    { 0, 0b00, 0, 0, 0, 0, 0 },           { 253, 0b10, 24, 253, 0, 1, 24 }, { 255, 0b01, 256, 255, 1, 0, 0 },
    { 0x1f9, 0b11, -1, 249, 1, 1, 255 },  { 1, 0b11, 12, 1, 1, 1, 12 },
  };
  for (size_t i = 0; i < cases.size(); ++i)
  {
    const Case& c = cases[i];
    ur_msgs::ToolDataMsg msg;
    kestrel_driver::fillToolData(c.tool_mode, std::bitset<2>(c.input_types), { 1.5, 2.5 }, c.output_voltage, 0.1,
                                 36.6, msg);
    EXPECT_EQ(msg.tool_mode, c.mode) << i;
    EXPECT_EQ(msg.analog_input_range2, c.range2) << i;
    EXPECT_EQ(msg.analog_input_range3, c.range3) << i;
    EXPECT_EQ(msg.tool_output_voltage, c.voltage) << i;
    EXPECT_EQ(msg.analog_input2, 1.5);
    EXPECT_EQ(msg.analog_input3, 2.5);
    EXPECT_EQ(msg.tool_current, 0.1f);
    EXPECT_EQ(msg.tool_temperature, 36.6f);
    // No argument carries a value for this field, so it has to read 0.
    EXPECT_EQ(msg.tool_voltage_48v, 0.0f);
  }
}

TEST(StatusMessages, PoseIsTheOneTransformOfTheMessageAndKeepsItsStorage)
{
  geometry_msgs::TransformStamped transform;
  transform.header.frame_id = "left_base";
  transform.child_frame_id = "left_tool0_controller";
  transform.transform.translation.x = 0.5;
  tf2_msgs::TFMessage msg;
  kestrel_driver::fillPose(transform, msg);
  ASSERT_EQ(msg.transforms.size(), 1u);
  EXPECT_EQ(msg.transforms.front(), transform);

  // The name has 21 characters, more than common small-string buffers hold, so its address would
  // normally change if the string were built anew.
  const char* const child_storage = msg.transforms.front().child_frame_id.data();
  transform.transform.translation.x = 0.75;
  kestrel_driver::fillPose(transform, msg);
  // The second fill has to overwrite the entry; appending would make the list grow with each
  // cycle.
  ASSERT_EQ(msg.transforms.size(), 1u);
  EXPECT_EQ(msg.transforms.front().transform.translation.x, 0.75);
  EXPECT_EQ(msg.transforms.front().child_frame_id.data(), child_storage);
}
