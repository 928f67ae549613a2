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
    numbers.push_back(state.pin);
  }
  return numbers;
}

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

TEST(StatusMessages, IOStatesAreNumberedOnceAndFilledInPlace)
{
  ur_msgs::IOStates msg;
  kestrel_driver::prepareIOStates(msg);
  EXPECT_EQ(pins(msg.digital_in_states), count(18));
  EXPECT_EQ(pins(msg.digital_out_states), count(18));
  EXPECT_EQ(pins(msg.analog_in_states), count(2));
  EXPECT_EQ(pins(msg.analog_out_states), count(2));

  const ur_msgs::Digital* const digital_storage = msg.digital_in_states.data();
  kestrel_driver::fillIOStates(std::bitset<18>(0b101), std::bitset<18>(1ul << 17), { 0.1, 5.0 }, { 0.3, 2.5 }, msg);
  EXPECT_EQ(msg.digital_in_states.data(), digital_storage);
  for (size_t pin = 0; pin < 18; ++pin)
  {
    EXPECT_EQ(msg.digital_in_states[pin].state, pin == 0 || pin == 2) << pin;
    EXPECT_EQ(msg.digital_out_states[pin].state, pin == 17) << pin;
  }
  EXPECT_EQ(msg.analog_in_states[0].state, 0.1f);
  EXPECT_EQ(msg.analog_in_states[1].state, 5.0f);
  EXPECT_EQ(msg.analog_out_states[0].state, 0.3f);
  EXPECT_EQ(msg.analog_out_states[1].state, 2.5f);
  EXPECT_EQ(pins(msg.digital_in_states), count(18));
}

TEST(StatusMessages, ToolDataCarriesEachValueInItsField)
{
  struct Case
  {
    uint32_t mode;
    std::bitset<2> input_types;
    int32_t voltage;
  };
  const std::vector<Case> cases = { { 0, 0b00, 0 }, { 253, 0b01, 12 }, { 255, 0b10, 24 }, { 1, 0b11, 24 } };
  for (const Case& c : cases)
  {
    ur_msgs::ToolDataMsg msg;
    kestrel_driver::fillToolData(c.mode, c.input_types, { 1.5, 2.5 }, c.voltage, 0.125, 36.5, msg);
    EXPECT_EQ(msg.tool_mode, c.mode) << c.mode;
    EXPECT_EQ(msg.analog_input_range2, c.input_types[0]) << c.mode;
    EXPECT_EQ(msg.analog_input_range3, c.input_types[1]) << c.mode;
    EXPECT_EQ(msg.analog_input2, 1.5f);
    EXPECT_EQ(msg.analog_input3, 2.5f);
    EXPECT_EQ(msg.tool_output_voltage, c.voltage) << c.mode;
    EXPECT_EQ(msg.tool_current, 0.125f);
    EXPECT_EQ(msg.tool_temperature, 36.5f);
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

  const char* const child_storage = msg.transforms.front().child_frame_id.data();
  transform.transform.translation.x = 0.75;
  kestrel_driver::fillPose(transform, msg);
  ASSERT_EQ(msg.transforms.size(), 1u);
  EXPECT_EQ(msg.transforms.front().transform.translation.x, 0.75);
  EXPECT_EQ(msg.transforms.front().child_frame_id.data(), child_storage);
}
