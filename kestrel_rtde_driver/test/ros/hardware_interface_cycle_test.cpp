// The cyclic steps and the switching logic, against the scripted stand-in of the driver library: it serves samples
// cycle by cycle, which a robot cannot (missing and mistyped fields, any runtime-state sequence).
#include "exposed_hardware_interface.h"
#include "log_capture.h"
#include "fake_driver.h"

#include <gtest/gtest.h>

#include <boost/variant/get.hpp>

#include <cmath>
#include <limits>
#include <list>
#include <string>
#include <vector>

using kestrel_driver::DriverScript;
using kestrel_driver::driverScript;
using kestrel_driver::fullSample;
using kestrel_driver::ExposedHardwareInterface;
using kestrel_driver::PausingState;
using kestrel_driver::vector6d_t;
using hardware_interface::ControllerInfo;

namespace
{
class CycleTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    restart();
  }

  /// A fresh script and a fresh hardware interface on a stand-in driver, as after init.
  void restart()
  {
    driverScript() = DriverScript();
    hw_.reset(new ExposedHardwareInterface);
    hw_->kestrel_driver_.reset(
        new kestrel_driver::FakeDriver(driverScript()));
  }

  /// Serves one sample to the next read and runs it.
  void readSample(std::unique_ptr<kestrel_driver::rtde_interface::DataPackage> sample)
  {
    driverScript().samples.push_back(std::move(sample));
    hw_->read(ros::Time(12.5), ros::Duration(0.002));
  }

  std::unique_ptr<ExposedHardwareInterface> hw_;
};

/// A controller that claims the given interface types (one entry each).
ControllerInfo controller(const std::string& name, const std::vector<std::string>& interfaces)
{
  ControllerInfo info;
  info.name = name;
  for (const std::string& interface : interfaces)
  {
    info.claimed_resources.emplace_back(interface, std::set<std::string>{ "joint_1" });
  }
  return info;
}

const char* const POSITION = "hardware_interface::PositionJointInterface";
const char* const SCALED_POSITION = "kestrel_controllers::ScaledPositionJointInterface";
const char* const JOINT_STATE = "hardware_interface::JointStateInterface";
}  // namespace

TEST(FreshHardwareInterface, StartsFromTheDocumentedValues)
{
  ExposedHardwareInterface hw;
  const vector6d_t zeros{};
  EXPECT_EQ(hw.joint_position_command_, zeros);
  EXPECT_EQ(hw.joint_positions_, zeros);
  EXPECT_EQ(hw.joint_velocities_, zeros);
  EXPECT_EQ(hw.joint_efforts_, zeros);
  EXPECT_EQ(hw.standard_analog_input_, (std::array<double, 2>{ 0.0, 0.0 }));
  EXPECT_EQ(hw.standard_analog_output_, (std::array<double, 2>{ 0.0, 0.0 }));
  EXPECT_TRUE(hw.actual_dig_in_bits_.none() && hw.actual_dig_out_bits_.none() && hw.analog_io_types_.none() &&
              hw.tool_analog_input_types_.none());
  EXPECT_EQ(hw.joint_names_, std::vector<std::string>(6));
  EXPECT_EQ(hw.runtime_state_, 1u);
  EXPECT_EQ(hw.pausing_state_, PausingState::RUNNING);
  EXPECT_EQ(hw.pausing_ramp_up_increment_, 0.01);
  EXPECT_EQ(hw.speed_scaling_combined_, 0.0);
  EXPECT_EQ(hw.fts_measurements_, zeros);
  EXPECT_FALSE(hw.position_controller_running_);
  EXPECT_FALSE(hw.robot_program_running_);
  EXPECT_FALSE(hw.controller_reset_necessary_);
  EXPECT_FALSE(hw.controllers_initialized_);
  EXPECT_TRUE(hw.js_interface_.getNames().empty() && hw.spj_interface_.getNames().empty() &&
              hw.getNames().empty());
}

TEST(FreshHardwareInterface, HasNoControlFrequencyBeforeTheDriverExists)
{
  ExposedHardwareInterface hw;
  try
  {
    hw.getControlFrequency();
    FAIL() << "no exception";
  }
  catch (const std::runtime_error& e)
  {
    EXPECT_STREQ(e.what(), "kestrel_driver is not yet initialized");
  }
}

TEST_F(CycleTest, ControlFrequencyIsTheDriversEveryTime)
{
  driverScript().control_frequency = 125;
  hw_->kestrel_driver_.reset(
      new kestrel_driver::FakeDriver(driverScript()));
  EXPECT_EQ(hw_->getControlFrequency(), 125u);
  EXPECT_EQ(hw_->getControlFrequency(), 125u);
}

TEST_F(CycleTest, MissingSamplesHoldTheControllersAndAreLoggedOncePerRun)
{
  readSample(fullSample());
  ASSERT_EQ(hw_->speed_scaling_combined_, 1.0);
  LogCapture log;
  hw_->read(ros::Time(1.0), ros::Duration(0.002));
  hw_->read(ros::Time(1.0), ros::Duration(0.002));
  EXPECT_EQ(log.at(ros::console::levels::Error),
            std::vector<std::string>{ "No fresh sample from the robot: no new joint targets go out and the scaled "
                                      "controllers stand still until samples return" });
  EXPECT_FALSE(hw_->sample_usable_);
  EXPECT_EQ(hw_->runtime_state_, 2u);
  EXPECT_EQ(hw_->pausing_state_, PausingState::PAUSED);
  EXPECT_EQ(hw_->speed_scaling_combined_, 0.0);

  readSample(fullSample());
  EXPECT_EQ(log.at(ros::console::levels::Info),
            std::vector<std::string>{ "Samples from the robot are back after 2 cycles without one" });
  EXPECT_TRUE(hw_->sample_usable_);
  EXPECT_EQ(hw_->speed_scaling_combined_, 0.01);
  EXPECT_EQ(hw_->pausing_state_, PausingState::RAMPUP);
  EXPECT_EQ(log.at(ros::console::levels::Error).size(), 1u);
}

TEST_F(CycleTest, ReadCopiesEveryFieldToItsMember)
{
  auto sample = fullSample();
  sample->setData("actual_q", vector6d_t{ 0.1, 0.2, 0.3, 0.4, 0.5, 0.6 });
  sample->setData("actual_qd", vector6d_t{ -1, -2, -3, -4, -5, -6 });
  sample->setData("target_speed_fraction", 0.5);
  sample->setData("speed_scaling", 0.8);
  sample->setData("runtime_state", uint32_t(3));
  sample->setData("actual_TCP_pose", vector6d_t{ 1, 2, 3, 0, 0, 0 });
  sample->setData("actual_TCP_force", vector6d_t{ 10, 20, 30, 1, 2, 3 });
  sample->setData("standard_analog_input0", 0.25);
  sample->setData("standard_analog_input1", 4.5);
  sample->setData("standard_analog_output0", 0.75);
  sample->setData("standard_analog_output1", 9.0);
  sample->setData("tool_mode", uint32_t(253));
  sample->setData("tool_analog_input0", 1.5);
  sample->setData("tool_analog_input1", 2.5);
  sample->setData("tool_output_voltage", int32_t(24));
  sample->setData("tool_output_current", 0.125);
  sample->setData("tool_temperature", 36.5);
  readSample(std::move(sample));

  EXPECT_EQ(hw_->joint_positions_, (vector6d_t{ 0.1, 0.2, 0.3, 0.4, 0.5, 0.6 }));
  EXPECT_EQ(hw_->joint_velocities_, (vector6d_t{ -1, -2, -3, -4, -5, -6 }));
  EXPECT_EQ(hw_->joint_efforts_, vector6d_t{});
  EXPECT_EQ(hw_->target_speed_fraction_, 0.5);
  EXPECT_EQ(hw_->speed_scaling_, 0.8);
  EXPECT_EQ(hw_->speed_scaling_combined_, 0.5 * 0.8);
  EXPECT_EQ(hw_->runtime_state_, 3u);
  EXPECT_EQ(hw_->tcp_pose_, (vector6d_t{ 1, 2, 3, 0, 0, 0 }));
  // No rotation: the wrench reaches the handle as the robot sent it.
  EXPECT_EQ(hw_->fts_measurements_, (vector6d_t{ 10, 20, 30, 1, 2, 3 }));
  EXPECT_EQ(hw_->tcp_transform_.header.stamp, ros::Time(12.5));
  EXPECT_EQ(hw_->standard_analog_input_, (std::array<double, 2>{ 0.25, 4.5 }));
  EXPECT_EQ(hw_->standard_analog_output_, (std::array<double, 2>{ 0.75, 9.0 }));
  EXPECT_EQ(hw_->tool_mode_, 253u);
  EXPECT_EQ(hw_->tool_analog_input_, (std::array<double, 2>{ 1.5, 2.5 }));
  EXPECT_EQ(hw_->tool_output_voltage_, 24);
  EXPECT_EQ(hw_->tool_output_current_, 0.125);
  EXPECT_EQ(hw_->tool_temperature_, 36.5);
}

TEST_F(CycleTest, BitFieldsKeepOnlyTheirWidth)
{
  struct Case
  {
    const char* field;
    kestrel_driver::rtde_interface::DataVariant value;
    std::function<std::string(const ExposedHardwareInterface&)> bits;
    const char* expected;
  };
  const std::vector<Case> cases = {
    { "actual_digital_input_bits", uint64_t((1ull << 40) | (1ull << 18) | (1ull << 17) | 0b101),
      [](const ExposedHardwareInterface& hw) { return hw.actual_dig_in_bits_.to_string(); },
      "100000000000000101" },
    { "actual_digital_output_bits", uint64_t(1ull << 17),
      [](const ExposedHardwareInterface& hw) { return hw.actual_dig_out_bits_.to_string(); },
      "100000000000000000" },
    { "analog_io_types", uint32_t(0xff5),
      [](const ExposedHardwareInterface& hw) { return hw.analog_io_types_.to_string(); }, "0101" },
    { "tool_analog_input_types", uint32_t(0b110),
      [](const ExposedHardwareInterface& hw) { return hw.tool_analog_input_types_.to_string(); }, "10" },
  };
  for (const Case& c : cases)
  {
    auto sample = fullSample();
    sample->setData(c.field, c.value);
    readSample(std::move(sample));
    EXPECT_EQ(c.bits(*hw_), c.expected) << c.field;
  }
}

TEST_F(CycleTest, MissingFieldIsNamedAndLeavesEveryFieldAndTheScalingAsTheyWere)
{
  struct Case
  {
    const char* field;
  };
  const std::vector<Case> cases = { { "actual_q" }, { "runtime_state" }, { "tool_analog_input_types" } };
  for (const Case& c : cases)
  {
    restart();
    hw_->speed_scaling_combined_ = 0.3;
    auto sample = fullSample(c.field);
    if (c.field != std::string("runtime_state"))
    {
      sample->setData("runtime_state", uint32_t(4));
    }
    sample->setData("target_speed_fraction", 0.5);
    driverScript().samples.push_back(std::move(sample));
    try
    {
      hw_->read(ros::Time(1.0), ros::Duration(0.002));
      ADD_FAILURE() << c.field << ": no exception";
    }
    catch (const std::runtime_error& e)
    {
      EXPECT_EQ(std::string(e.what()),
                std::string("Did not find '") + c.field + "' in data sent from robot. This should not happen!");
    }
    // The sample is taken whole or not at all.
    EXPECT_EQ(hw_->target_speed_fraction_, 0.0) << c.field;
    EXPECT_EQ(hw_->runtime_state_, 1u) << c.field;
    EXPECT_EQ(hw_->speed_scaling_combined_, 0.3) << c.field;
    EXPECT_EQ(hw_->pausing_state_, PausingState::RUNNING) << c.field;
  }
}

TEST_F(CycleTest, FieldOfAnotherTypeThrowsBadGet)
{
  const std::vector<std::pair<std::string, kestrel_driver::rtde_interface::DataVariant>> cases = {
    { "runtime_state", int32_t(2) },
    { "actual_q", kestrel_driver::vector6int32_t{} },
    { "actual_digital_input_bits", uint32_t(1) },
    { "tool_output_voltage", uint32_t(24) },
  };
  for (const auto& c : cases)
  {
    auto sample = fullSample();
    sample->setData(c.first, c.second);
    driverScript().samples.push_back(std::move(sample));
    EXPECT_THROW(hw_->read(ros::Time(1.0), ros::Duration(0.002)), boost::bad_get) << c.first;
  }
}

namespace
{
constexpr uint32_t STOPPED = 1, PLAYING = 2, PAUSING = 3, PAUSED = 4, RESUMING = 5;
}  // namespace

TEST_F(CycleTest, WriteSendsOnlyWhilePlayingOrPausingWithTheProgramRunning)
{
  struct Case
  {
    uint32_t runtime_state;
    bool program_running;
    bool position_controller;
    uint64_t joint_commands;
    uint64_t keepalives;
    bool reset_pending = false;
    bool sample_usable = true;
  };
  const std::vector<Case> cases = {
    { PLAYING, true, true, 1, 0 },  { PAUSING, true, true, 1, 0 },  { PLAYING, true, false, 0, 1 },
    { PAUSING, true, false, 0, 1 }, { PLAYING, false, true, 0, 0 }, { PLAYING, false, false, 0, 0 },
    { 0, true, true, 0, 0 },        { STOPPED, true, true, 0, 0 },  { PAUSED, true, true, 0, 0 },
    { PAUSED, true, false, 0, 0 },  { RESUMING, true, true, 0, 0 }, { 6, true, true, 0, 0 },
    // A program start that the controllers have not seen yet: their command is stale until the restart.
    { PLAYING, true, true, 0, 1, true }, { PLAYING, true, false, 0, 1, true },
    // A cycle without a usable sample: the controllers worked on stale data.
    { PLAYING, true, true, 0, 1, false, false }, { PAUSING, true, true, 0, 1, false, false },
    { PLAYING, false, true, 0, 0, false, false },
  };
  for (const Case& c : cases)
  {
    driverScript().joint_commands = 0;
    driverScript().keepalives = 0;
    hw_->runtime_state_ = c.runtime_state;
    hw_->robot_program_running_ = c.program_running;
    hw_->position_controller_running_ = c.position_controller;
    hw_->controller_reset_necessary_ = c.reset_pending;
    hw_->sample_usable_ = c.sample_usable;
    hw_->joint_position_command_ = { 1, 2, 3, 4, 5, 6.5 };
    hw_->write(ros::Time(1.0), ros::Duration(0.002));
    const std::string row = "state " + std::to_string(c.runtime_state) + ", program " +
                            std::to_string(c.program_running) + ", position " + std::to_string(c.position_controller) +
                            ", reset pending " + std::to_string(c.reset_pending) + ", usable sample " +
                            std::to_string(c.sample_usable);
    EXPECT_EQ(driverScript().joint_commands, c.joint_commands) << row;
    EXPECT_EQ(driverScript().keepalives, c.keepalives) << row;
    if (c.joint_commands > 0)
    {
      EXPECT_EQ(driverScript().last_joint_command, (vector6d_t{ 1, 2, 3, 4, 5, 6.5 })) << row;
    }
  }
}

TEST(PrepareSwitch, FirstSwitchPassesEvenWithoutAProgram)
{
  LogCapture log;
  ExposedHardwareInterface hw;
  EXPECT_TRUE(hw.prepareSwitch({ controller("position", { POSITION }) }, {}));
  EXPECT_TRUE(hw.controllers_initialized_);
  EXPECT_TRUE(log.at(ros::console::levels::Error).empty());
}

TEST(PrepareSwitch, LaterSwitchesStartClaimingControllersOnlyWhileTheProgramRuns)
{
  const std::string refusal = "Robot control is currently inactive. Starting controllers that claim resources is "
                              "currently not possible. Not starting controller '";
  struct Case
  {
    const char* name;
    bool program_running;
    std::list<ControllerInfo> start;
    bool accepted;
    std::vector<std::string> errors;
  };
  const std::vector<Case> cases = {
    { "one claiming controller", false, { controller("position", { POSITION }) }, false, { refusal + "position'" } },
    { "each refused controller in list order",
      false,
      { controller("b_states", { JOINT_STATE }), controller("a_scaled", { SCALED_POSITION }) },
      false,
      { refusal + "b_states'", refusal + "a_scaled'" } },
    { "a controller without claims next to a claiming one",
      false,
      { controller("free", {}), controller("position", { POSITION }) },
      false,
      { refusal + "position'" } },
    { "only controllers without claims", false, { controller("free", {}) }, true, {} },
    { "a switch that only stops controllers", false, {}, true, {} },
    { "program running",
      true,
      { controller("states", { JOINT_STATE }), controller("position", { POSITION }) },
      true,
      {} },
  };
  for (const Case& c : cases)
  {
    ExposedHardwareInterface hw;
    hw.prepareSwitch({}, {});
    hw.robot_program_running_ = c.program_running;
    LogCapture log;
    EXPECT_EQ(hw.prepareSwitch(c.start, { controller("stopped", { POSITION }) }), c.accepted) << c.name;
    EXPECT_EQ(log.at(ros::console::levels::Error), c.errors) << c.name;
  }
}

TEST(DoSwitch, PositionCommandsFollowTheStartedControllersAlone)
{
  struct Case
  {
    const char* name;
    std::list<ControllerInfo> start;
    bool position_controller_running;
  };
  const std::vector<Case> cases = {
    { "plain position", { controller("p", { POSITION }) }, true },
    { "scaled position", { controller("s", { SCALED_POSITION }) }, true },
    { "position among other claims", { controller("s", { JOINT_STATE, POSITION }) }, true },
    { "states and position controllers", { controller("js", { JOINT_STATE }), controller("p", { POSITION }) }, true },
    { "joint states only, the position controller still running", { controller("js", { JOINT_STATE }) }, false },
    { "stop only", {}, false },
    { "names compare exactly", { controller("p", { "hardware_interface::positionJointInterface" }) }, false },
    { "no claims", { controller("free", {}) }, false },
  };
  for (const Case& c : cases)
  {
    ExposedHardwareInterface hw;
    hw.doSwitch({ controller("p", { POSITION }) }, {});
    hw.doSwitch(c.start, { controller("p", { POSITION }) });
    EXPECT_EQ(hw.position_controller_running_, c.position_controller_running) << c.name;
  }
}

TEST(CallbacksBeforeTheDriver, ReachNothingAndSayNoOrLogTheFailedSend)
{
  driverScript() = DriverScript();
  ExposedHardwareInterface hw{ kestrel_driver::fakeDriverFactory(driverScript()) };
  LogCapture log;
  std_msgs::StringPtr script(new std_msgs::String);
  script->data = "set_digital_out(0, True)";
  hw.commandCallback(script);
  EXPECT_EQ(log.at(ros::console::levels::Error), std::vector<std::string>{ "Error sending script to robot" });

  kestrel_rtde_msgs::SetSpeedSliderRequest slider;
  slider.data = 0.5;
  kestrel_rtde_msgs::SetSpeedSliderResponse slider_result;
  slider_result.success = true;
  EXPECT_TRUE(hw.setSpeedSlider(slider, slider_result));
  EXPECT_FALSE(slider_result.success);

  ur_msgs::SetIORequest io;
  io.fun = ur_msgs::SetIORequest::FUN_SET_DIGITAL_OUT;
  io.pin = 1;
  io.state = 1.0f;
  ur_msgs::SetIOResponse io_result;
  io_result.success = true;
  EXPECT_TRUE(hw.setIO(io, io_result));
  EXPECT_FALSE(io_result.success);
  EXPECT_TRUE(driverScript().sends.empty());
}

TEST_F(CycleTest, SampleWithAValueTheNodeCannotUseCountsAsMissing)
{
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case
  {
    const char* field;
    kestrel_driver::rtde_interface::DataVariant value;
    const char* shown;  // the value as the ERROR shows it
  };
  const std::vector<Case> cases = {
    { "actual_q", vector6d_t{ 0, 0, nan, 0, 0, 0 }, "nan" },
    { "actual_q", vector6d_t{ 0, 0, 0, 0, 0, -inf }, "-inf" },
    { "actual_qd", vector6d_t{ inf, 0, 0, 0, 0, 0 }, "inf" },
    { "speed_scaling", nan, "nan" },
    { "speed_scaling", inf, "inf" },
    { "target_speed_fraction", nan, "nan" },
    { "actual_TCP_pose", vector6d_t{ nan, 0, 0, 0, 0, 0 }, "nan" },
    // Too long to become a rotation: its length overflows.
    { "actual_TCP_pose", vector6d_t{ 0, 0, 0, 1e200, 0, 0 }, "inf" },
    { "actual_TCP_force", vector6d_t{ 0, 0, 0, 0, nan, 0 }, "nan" },
    { "actual_TCP_force", vector6d_t{ 1e300, 1e300, 0, 0, 0, 0 }, "inf" },
    { "tool_analog_input1", inf, "inf" },
    // Published in single precision.
    { "tool_temperature", 1e39, "1e+39" },
    { "tool_analog_input0", -4e38, "-4e+38" },
    { "standard_analog_input0", -1e300, "-1e+300" },
  };
  for (const Case& c : cases)
  {
    restart();
    auto good = fullSample();
    good->setData("actual_q", vector6d_t{ 0.1, 0.2, 0.3, 0.4, 0.5, 0.6 });
    readSample(std::move(good));
    const geometry_msgs::TransformStamped transform = hw_->tcp_transform_;
    LogCapture log;
    for (int i = 0; i < 3; ++i)
    {
      auto bad = fullSample();
      bad->setData(c.field, c.value);
      bad->setData("runtime_state", uint32_t(4));
      readSample(std::move(bad));
    }
    EXPECT_FALSE(hw_->sample_usable_) << c.field;
    EXPECT_EQ(hw_->joint_positions_, (vector6d_t{ 0.1, 0.2, 0.3, 0.4, 0.5, 0.6 })) << c.field;
    EXPECT_EQ(hw_->runtime_state_, 2u) << c.field;
    EXPECT_EQ(hw_->tcp_transform_, transform) << c.field;
    EXPECT_EQ(hw_->speed_scaling_combined_, 0.0) << c.field;
    EXPECT_EQ(log.at(ros::console::levels::Error),
              std::vector<std::string>{ std::string("A sample from the robot holds ") + c.shown + " in '" + c.field +
                                        "': such samples are not used, no new joint targets go out and the scaled "
                                        "controllers stand still until they are usable again" })
        << c.field;

    readSample(fullSample());
    EXPECT_TRUE(hw_->sample_usable_) << c.field;
    EXPECT_EQ(hw_->joint_positions_, vector6d_t{}) << c.field;
    EXPECT_EQ(log.at(ros::console::levels::Info),
              std::vector<std::string>{ "Samples from the robot are usable again after 3 unusable ones" })
        << c.field;
  }
}

TEST_F(CycleTest, FiniteSpeedsOutsideZeroToOneAreClamped)
{
  struct Case
  {
    double speed_scaling;
    double slider;
    double combined;
  };
  const std::vector<Case> cases = {
    { 1e308, 1.0, 1.0 }, { 1e10, 0.5, 0.5 }, { -3.0, 1.0, 0.0 }, { 0.5, 7.0, 0.5 },
    { 1.0, -1e-9, 0.0 }, { 0.25, 0.5, 0.125 },
  };
  for (const Case& c : cases)
  {
    restart();
    auto sample = fullSample();
    sample->setData("speed_scaling", c.speed_scaling);
    sample->setData("target_speed_fraction", c.slider);
    readSample(std::move(sample));
    EXPECT_TRUE(hw_->sample_usable_) << c.speed_scaling << " x " << c.slider;
    EXPECT_EQ(hw_->speed_scaling_combined_, c.combined) << c.speed_scaling << " x " << c.slider;
    EXPECT_GE(hw_->speed_scaling_, 0.0);
    EXPECT_LE(hw_->target_speed_fraction_, 1.0);
  }
}

TEST_F(CycleTest, CommandThatNoFrameCarriesBecomesAKeepaliveWithOneError)
{
  hw_->joint_names_ = { "j1", "j2", "j3", "j4", "j5", "j6" };
  hw_->runtime_state_ = 2;
  hw_->robot_program_running_ = true;
  hw_->position_controller_running_ = true;
  hw_->sample_usable_ = true;
  LogCapture log;
  const std::vector<double> unsendable = { 1e4, std::nan(""), -2147.484, std::numeric_limits<double>::infinity() };
  for (const double value : unsendable)
  {
    hw_->joint_position_command_ = { 0, 0, 0, value, 0, 0 };
    hw_->write(ros::Time(1.0), ros::Duration(0.002));
  }
  EXPECT_EQ(driverScript().joint_commands, 0u);
  EXPECT_EQ(driverScript().keepalives, unsendable.size());
  EXPECT_EQ(log.at(ros::console::levels::Error),
            std::vector<std::string>{ "The command 10000 for joint 'j4' does not fit a command frame: the robot gets "
                                      "keep-alives instead until the commands fit again" });

  hw_->joint_position_command_ = { 0, 0, 0, 2147.483, 0, 0 };
  hw_->write(ros::Time(1.0), ros::Duration(0.002));
  EXPECT_EQ(driverScript().joint_commands, 1u);
  EXPECT_EQ(log.at(ros::console::levels::Info),
            std::vector<std::string>{
                "Joint commands fit a command frame again after 4 cycles that sent a keep-alive instead" });
  EXPECT_EQ(hw_->robot_status_.getCommandLimit(), 2147.483647);
}

TEST(DoSwitch, PositionCommandsFollowEveryRunningControllerWhateverTheOrder)
{
  using Switch = std::pair<std::list<ControllerInfo>, std::list<ControllerInfo>>;  // start, stop
  const ControllerInfo scaled = controller("scaled", { SCALED_POSITION });
  const ControllerInfo plain = controller("plain", { POSITION });
  const ControllerInfo scaling = controller("speed_scaling", {});
  const ControllerInfo states = controller("states", { JOINT_STATE });
  struct Case
  {
    const char* name;
    std::vector<Switch> switches;
    bool position_controller_running;
  };
  const std::vector<Case> cases = {
    { "a later start of state controllers alone", { { { scaled }, {} }, { { scaling }, {} }, { { states }, {} } },
      true },
    { "stopping one of two position controllers", { { { scaled }, {} }, { { plain }, {} }, { {}, { scaled } } },
      true },
    { "stopping both", { { { scaled, plain }, {} }, { {}, { plain } }, { { states }, { scaled } } }, false },
    { "a swap in one switch", { { { plain }, {} }, { { scaled }, { plain } } }, true },
    { "a state controller stopped", { { { scaled, states }, {} }, { {}, { states } } }, true },
    { "restarting a position controller", { { { scaled }, {} }, { { scaled }, { scaled } } }, true },
    { "state controllers only", { { { states, scaling }, {} } }, false },
  };
  for (const Case& c : cases)
  {
    ExposedHardwareInterface hw;
    for (const Switch& s : c.switches)
    {
      hw.doSwitch(s.first, s.second);
    }
    EXPECT_EQ(hw.position_controller_running_, c.position_controller_running) << c.name;
  }
}

TEST_F(CycleTest, ReadTellsTheRobotStatusWhatTheDriverSaw)
{
  using kestrel_controllers::RobotStopCause;
  hw_->robot_program_running_ = true;
  readSample(fullSample());
  EXPECT_EQ(hw_->robot_status_.getStopCause(), RobotStopCause::NONE);

  // "hand_back_control" takes effect in the next cycle, before the controllers' update.
  std_srvs::TriggerRequest request;
  std_srvs::TriggerResponse response;
  hw_->stopControl(request, response);
  EXPECT_EQ(hw_->robot_status_.getStopCause(), RobotStopCause::NONE);
  readSample(fullSample());
  EXPECT_EQ(hw_->robot_status_.getStopCause(), RobotStopCause::CONTROL_HANDED_BACK);

  driverScript().robot_unreachable = true;
  readSample(fullSample());
  EXPECT_EQ(hw_->robot_status_.getStopCause(), RobotStopCause::ROBOT_CONNECTION_LOST);
}

TEST_F(CycleTest, AStartedProgramCountsAsRunningOnlyAfterTheControllersRestarted)
{
  hw_->handleRobotProgramState(true);
  readSample(fullSample());
  EXPECT_FALSE(hw_->robot_status_.isProgramRunning());

  EXPECT_TRUE(hw_->shouldResetControllers());
  readSample(fullSample());
  EXPECT_TRUE(hw_->robot_status_.isProgramRunning());
}

TEST_F(CycleTest, AProgramThatEndsAndStartsAgainBetweenTwoCyclesIsSeenStoppedBeforeTheControllersRestart)
{
  using kestrel_controllers::RobotStopCause;
  hw_->driver_ready_ = true;
  hw_->handleRobotProgramState(true);
  readSample(fullSample());
  EXPECT_TRUE(hw_->shouldResetControllers());
  readSample(fullSample());
  ASSERT_TRUE(hw_->robot_status_.isProgramRunning());
  EXPECT_FALSE(hw_->shouldResetControllers());

  // A reconnection drops the program and sends it again; the new one connects before the next cycle, which
  // clears the driver's record of the end.
  driverScript().program_stop = kestrel_driver::ProgramStop::ROBOT_LOST;
  hw_->handleRobotProgramState(false);
  driverScript().program_stop = kestrel_driver::ProgramStop::NONE;
  hw_->handleRobotProgramState(true);

  // The controllers' update of this cycle ends a goal naming the cause; a restart now would come before it.
  readSample(fullSample());
  EXPECT_EQ(hw_->robot_status_.getStopCause(), RobotStopCause::ROBOT_CONNECTION_LOST);
  EXPECT_FALSE(hw_->shouldResetControllers());
  readSample(fullSample());
  EXPECT_FALSE(hw_->robot_status_.isProgramRunning());
  EXPECT_TRUE(hw_->shouldResetControllers());
  readSample(fullSample());
  EXPECT_TRUE(hw_->robot_status_.isProgramRunning());
}

TEST_F(CycleTest, AProgramStartReportedAfterACycleSawTheProgramRunningRestartsNoControllerInThatCycle)
{
  hw_->handleRobotProgramState(true);
  readSample(fullSample());
  EXPECT_TRUE(hw_->shouldResetControllers());
  readSample(fullSample());
  ASSERT_TRUE(hw_->robot_status_.isProgramRunning());

  // End and start land between this cycle's read and its controller update.
  hw_->handleRobotProgramState(false);
  hw_->handleRobotProgramState(true);
  EXPECT_FALSE(hw_->shouldResetControllers());
  readSample(fullSample());
  EXPECT_FALSE(hw_->robot_status_.isProgramRunning());
  EXPECT_FALSE(hw_->shouldResetControllers());
  readSample(fullSample());
  EXPECT_TRUE(hw_->shouldResetControllers());
}
