// What the operator's services and script topic ask of the robot, against the stand-in driver.
#include "fake_driver.h"
#include "log_capture.h"

#include <kestrel_rtde_driver/ros/operator_requests.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using kestrel_driver::DriverScript;
using kestrel_driver::FakeDriver;

namespace
{
ur_msgs::SetIORequest ioRequest(const int8_t fun, const int8_t pin, const float state)
{
  // The pin is signed, so a row can ask for a pin below zero, as a later test does with -1.
  // Returning the request by value lets a table row be written as one call.
  ur_msgs::SetIORequest request;
  request.fun = fun;
  request.pin = pin;
  request.state = state;
  return request;
}
}  // namespace

TEST(OperatorRequests, SpeedSliderGoesOutOnlyFromOneHundredthToOne)
{
  struct Case
  {
    double fraction;
    std::vector<std::string> sends;
  };
  // Both ends of the range belong to it: 0.01 and 1.0 go out, while 0.0099 and 1.0001, just
  // outside, do not. NaN has a row of its own because it compares false with both limits, so a
  // check for "too small or too large" alone would let it pass.
  const std::vector<Case> cases = {
    { 0.01, { "sendSpeedSlider 0.01" } },
    { 0.5, { "sendSpeedSlider 0.5" } },
    { 1.0, { "sendSpeedSlider 1" } },
    { 0.0099, {} },
    { 0.0, {} },
    { 1.0001, {} },
    { -0.5, {} },
    { std::numeric_limits<double>::quiet_NaN(), {} },
  };
  for (const Case& c : cases)
  {
    // A new script for each row, because sends is compared as a whole list and a leftover from the
    // row before would count as an extra send.
    DriverScript script;
    FakeDriver driver(script);
    // The expected answer follows from the sends column: a row that sends something must return
    // true, a row with an empty list false. So 0.5 expects true and 0.0 expects false.
    EXPECT_EQ(kestrel_driver::requestSpeedSlider(&driver, c.fraction), !c.sends.empty()) << c.fraction;
    EXPECT_EQ(script.sends, c.sends) << c.fraction;
  }
}

TEST(OperatorRequests, EachOutputPinReachesItsBank)
{
  using ur_msgs::SetIORequest;
  struct Case
  {
    SetIORequest request;
    std::vector<std::string> sends;
  };
  // The rows sit on the edges of the banks, where the pin is renumbered from the start of its
  // bank: 8 becomes configurable 0, 15 becomes configurable 7 (15 - 8) and 17 becomes tool 1 (17 -
  // 16). A state of -0.0 compares equal to zero and therefore switches off; an analog output
  // passes its fraction on unchanged.
  const std::vector<Case> cases = {
    { ioRequest(SetIORequest::FUN_SET_DIGITAL_OUT, 0, 1.0f), { "sendStandardDigitalOutput 0 true" } },
    { ioRequest(SetIORequest::FUN_SET_DIGITAL_OUT, 7, 0.0f), { "sendStandardDigitalOutput 7 false" } },
    { ioRequest(SetIORequest::FUN_SET_DIGITAL_OUT, 8, 1.0f), { "sendConfigurableDigitalOutput 0 true" } },
    { ioRequest(SetIORequest::FUN_SET_DIGITAL_OUT, 15, 1.0f), { "sendConfigurableDigitalOutput 7 true" } },
    { ioRequest(SetIORequest::FUN_SET_DIGITAL_OUT, 16, 1.0f), { "sendToolDigitalOutput 0 true" } },
    { ioRequest(SetIORequest::FUN_SET_DIGITAL_OUT, 17, -0.0f), { "sendToolDigitalOutput 1 false" } },
    // A NaN counts as on.
    { ioRequest(SetIORequest::FUN_SET_DIGITAL_OUT, 2, std::nanf("")), { "sendStandardDigitalOutput 2 true" } },
    { ioRequest(SetIORequest::FUN_SET_ANALOG_OUT, 1, 0.25f), { "sendStandardAnalogOuput 1 0.25" } },
    // Not a setting of an output.
    { ioRequest(SetIORequest::FUN_SET_FLAG, 1, 1.0f), {} },
  };
  for (const Case& c : cases)
  {
    DriverScript script;
    FakeDriver driver(script);
    // std::to_string promotes the one-byte fun and pin to int, so a failure shows them as numbers;
    // streamed directly they would come out as characters.
    const std::string row = std::to_string(c.request.fun) + " " + std::to_string(c.request.pin);
    EXPECT_EQ(kestrel_driver::requestIO(&driver, c.request), !c.sends.empty()) << row;
    EXPECT_EQ(script.sends, c.sends) << row;
  }

  // The writer's refusal is the answer.
  DriverScript script;
  // Both requests below are valid, so with a driver present the failed send is what can turn their
  // answers into false.
  script.send_result = false;
  FakeDriver driver(script);
  EXPECT_FALSE(kestrel_driver::requestIO(&driver, ioRequest(SetIORequest::FUN_SET_DIGITAL_OUT, 0, 1.0f)));
  EXPECT_FALSE(kestrel_driver::requestSpeedSlider(&driver, 0.5));
}

TEST(OperatorRequests, ScriptEndsInOneNewlineAndAFailedSendIsLogged)
{
  // Each pair is the script given and the text that must go out. A newline is added only where the
  // text does not end in one, and several at the end are kept, so "a\n\n" stays as it is.
  const std::vector<std::pair<std::string, std::string>> cases = {
    { "textmsg(1)", "textmsg(1)\n" }, { "textmsg(1)\n", "textmsg(1)\n" }, { "", "\n" }, { "a\n\n", "a\n\n" },
  };
  for (const auto& c : cases)
  {
    DriverScript script;
    FakeDriver driver(script);
    LogCapture log;
    EXPECT_TRUE(kestrel_driver::requestScript(&driver, c.first)) << c.first;
    // Comparing the whole list also proves that the script went out once and that nothing else was
    // sent with it.
    EXPECT_EQ(script.sends, std::vector<std::string>{ "sendScript " + c.second }) << c.first;
    EXPECT_TRUE(log.at(ros::console::levels::Error).empty()) << c.first;
  }

  DriverScript script;
  script.send_result = false;
  FakeDriver driver(script);
  // The capture has to exist before the request, or the error line would be missed.
  LogCapture log;
  EXPECT_FALSE(kestrel_driver::requestScript(&driver, "textmsg(1)"));
  EXPECT_EQ(log.at(ros::console::levels::Error), std::vector<std::string>{ "Error sending script to robot" });
}

TEST(OperatorRequests, WithoutADriverNothingIsDone)
{
  // One capture spans all three calls. The single error expected at the end belongs to the script,
  // so the slider and the output request must add nothing at error level; their refusals are
  // warnings, tested below.
  LogCapture log;
  EXPECT_FALSE(kestrel_driver::requestSpeedSlider(nullptr, 0.5));
  EXPECT_FALSE(kestrel_driver::requestIO(nullptr, ioRequest(ur_msgs::SetIORequest::FUN_SET_DIGITAL_OUT, 1, 1.0f)));
  EXPECT_FALSE(kestrel_driver::requestScript(nullptr, "textmsg(1)"));
  EXPECT_EQ(log.at(ros::console::levels::Error), std::vector<std::string>{ "Error sending script to robot" });
}

TEST(OperatorRequests, EveryRefusalWarnsWithTheRequestsValuesAndTheReason)
{
  using ur_msgs::SetIORequest;
  struct Case
  {
    std::function<bool(kestrel_driver::RobotDriver*)> request;
    bool with_driver;
    bool robot_takes_it;
    std::string warning;
  };
  // Rows about a missing driver or a failed send use values that are valid in themselves, such as
  // 0.5 or pin 3, so that the warning can name just that one reason. The out-of-range rows have a
  // driver and a robot that accepts, for the same purpose.
  const std::vector<Case> cases = {
    { [](auto* d) { return kestrel_driver::requestSpeedSlider(d, 1.5); }, true, true,
      "Refused set_speed_slider (data 1.5): out of range: the speed slider takes 0.01 to 1.0" },
    { [](auto* d) { return kestrel_driver::requestSpeedSlider(d, std::nan("")); }, true, true,
      "Refused set_speed_slider (data nan): out of range: the speed slider takes 0.01 to 1.0" },
    { [](auto* d) { return kestrel_driver::requestSpeedSlider(d, 0.5); }, false, true,
      "Refused set_speed_slider (data 0.5): no connection to the robot: the driver is not up" },
    { [](auto* d) { return kestrel_driver::requestSpeedSlider(d, 0.5); }, true, false,
      "Refused set_speed_slider (data 0.5): the robot did not take it: no RTDE connection to it (lost or being made "
      "again), or the send failed" },
    { [](auto* d) { return kestrel_driver::requestIO(d, ioRequest(SetIORequest::FUN_SET_FLAG, 1, 1.0f)); }, true,
      true, "Refused set_io (fun 2, pin 1, state 1): fun 2 is neither 1 (digital output) nor 3 (analog output)" },
    { [](auto* d) { return kestrel_driver::requestIO(d, ioRequest(SetIORequest::FUN_SET_DIGITAL_OUT, 40, 1.0f)); },
      true, true, "Refused set_io (fun 1, pin 40, state 1): pin 40 is beyond the robot's digital outputs 0-17" },
    { [](auto* d) { return kestrel_driver::requestIO(d, ioRequest(SetIORequest::FUN_SET_DIGITAL_OUT, -1, 0.0f)); },
      true, true, "Refused set_io (fun 1, pin -1, state 0): pin -1 is beyond the robot's digital outputs 0-17" },
    { [](auto* d) { return kestrel_driver::requestIO(d, ioRequest(SetIORequest::FUN_SET_ANALOG_OUT, 2, 0.5f)); },
      true, true, "Refused set_io (fun 3, pin 2, state 0.5): pin 2 is beyond the robot's analog outputs 0-1" },
    { [](auto* d) { return kestrel_driver::requestIO(d, ioRequest(SetIORequest::FUN_SET_ANALOG_OUT, 0, 1.5f)); },
      true, true,
      "Refused set_io (fun 3, pin 0, state 1.5): state 1.5 is out of range: an analog output takes a fraction 0 to "
      "1" },
    { [](auto* d) { return kestrel_driver::requestIO(d, ioRequest(SetIORequest::FUN_SET_DIGITAL_OUT, 3, 1.0f)); },
      false, true, "Refused set_io (fun 1, pin 3, state 1): no connection to the robot: the driver is not up" },
    { [](auto* d) { return kestrel_driver::requestIO(d, ioRequest(SetIORequest::FUN_SET_DIGITAL_OUT, 3, 1.0f)); },
      true, false,
      "Refused set_io (fun 1, pin 3, state 1): the robot did not take it: no RTDE connection to it (lost or being "
      "made again), or the send failed" },
  };
  for (const Case& c : cases)
  {
    // The script and its driver are made even for rows that pass nullptr, so that the count of
    // sends can be checked in the same way for all rows.
    DriverScript script;
    script.send_result = c.robot_takes_it;
    FakeDriver driver(script);
    LogCapture log;
    EXPECT_FALSE(c.request(c.with_driver ? &driver : nullptr)) << c.warning;
    EXPECT_EQ(log.at(ros::console::levels::Warn), std::vector<std::string>{ c.warning });
    // What the robot does not take is not sent; a refusal of the robot's own was tried once.
    EXPECT_EQ(script.sends.size(), c.with_driver && !c.robot_takes_it ? 1u : 0u) << c.warning;
  }

  // Carried out: nothing to say.
  DriverScript script;
  FakeDriver driver(script);
  LogCapture log;
  EXPECT_TRUE(kestrel_driver::requestSpeedSlider(&driver, 0.5));
  // Pin 17 is the last digital output, so the upper limit itself must pass without a warning.
  EXPECT_TRUE(kestrel_driver::requestIO(&driver, ioRequest(SetIORequest::FUN_SET_DIGITAL_OUT, 17, 1.0f)));
  EXPECT_TRUE(log.at(ros::console::levels::Warn).empty());
}
