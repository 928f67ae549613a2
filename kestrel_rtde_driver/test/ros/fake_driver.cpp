/*
 * Stands in for the robot library with a driver whose whole state is one DriverScript owned by the
 * test. Samples and canned answers flow from the script to the node, and the node's commands flow
 * back into it as counters and text lines. The factory, the driver and its writer hold references
 * to the script, so it must outlive them, and a second driver built on it continues the same queue
 * and records. No lock guards the script.
 */
#include "fake_driver.h"

#include <algorithm>
#include <sstream>
#include <utility>

namespace kestrel_driver
{
namespace
{
/// A sample of every field that the node reads but without.
rtde_interface::DataPackage makeSample(const std::string& without)
{
  rtde_interface::DataPackage sample;
  const vector6d_t zeros{};
  // The casts matter because they pick the variant's alternative: tool_output_voltage is signed
  // and tool_mode unsigned, though both are 0.
  const std::vector<std::pair<std::string, rtde_interface::DataVariant>> fields = {
    { "actual_q", zeros },
    { "actual_qd", zeros },
    { "target_speed_fraction", 1.0 },
    { "speed_scaling", 1.0 },
    { "runtime_state", static_cast<uint32_t>(rtde_interface::RUNTIME_STATE::PLAYING) },
    { "actual_TCP_force", zeros },
    { "actual_TCP_pose", zeros },
    { "standard_analog_input0", 0.0 },
    { "standard_analog_input1", 0.0 },
    { "standard_analog_output0", 0.0 },
    { "standard_analog_output1", 0.0 },
    { "tool_mode", uint32_t(0) },
    { "tool_analog_input0", 0.0 },
    { "tool_analog_input1", 0.0 },
    { "tool_output_voltage", int32_t(0) },
    { "tool_output_current", 0.0 },
    { "tool_temperature", 0.0 },
    { "actual_digital_input_bits", uint64_t(0) },
    { "actual_digital_output_bits", uint64_t(0) },
    { "analog_io_types", uint32_t(0) },
    { "tool_analog_input_types", uint32_t(0) },
    { "robot_mode", int32_t(7) },
    { "safety_mode", int32_t(1) },
  };
  for (const auto& field : fields)
  {
    // A name that is not in the table leaves nothing out, so a misspelt one silently yields a full
    // sample.
    if (field.first != without)
    {
      sample.setData(field.first, field.second);
    }
  }
  return sample;
}
}  // namespace

std::unique_ptr<rtde_interface::DataPackage> fullSample(const std::string& without)
{
  // Full samples share one layout, as the driver's one package does, so the node finds their fields once.
  static const rtde_interface::DataPackage full = makeSample("");
  // The caller gets its own copy, so a test may change fields without spoiling the shared sample.
  // A reduced sample is built anew on each call.
  return std::make_unique<rtde_interface::DataPackage>(without.empty() ? full : makeSample(without));
}

namespace
{
/// Records one send with its arguments and answers with the scripted result.
template <typename... Args>
bool recordSend(DriverScript& script, const std::string& operation, const Args&... args)
{
  std::ostringstream line;
  // Bools appear as true or false, and doubles keep the stream's six significant digits: 0.25
  // gives "sendSpeedSlider 0.25", but 0.1234567 is recorded as 0.123457.
  line << std::boolalpha << operation;
  ((line << ' ' << args), ...);
  // Recorded before the result is looked at, so a send that is scripted to fail still leaves its
  // line.
  script.sends.push_back(line.str());
  return script.send_result;
}
}  // namespace

FakeDriver::Writer::Writer(DriverScript& script) : RTDEWriter(unused()), script_(script)
{
}

rtde_interface::RTDEWriter::Impl& FakeDriver::Writer::unused()
{
  // A function-local static exists by the time the base constructor needs its reference, which no
  // member of Writer could. All writers share it.
  static rtde_interface::RTDEWriter::Impl impl;
  return impl;
}

bool FakeDriver::Writer::sendSpeedSlider(double speed_slider_fraction)
{
  // Refused unsent, as by the library's writer, when it is no fraction 0 to 1.
  if (!(speed_slider_fraction >= 0.0 && speed_slider_fraction <= 1.0))
  {
    // The negated range check also catches NaN, for which both comparisons are false. 0 and 1
    // themselves pass.
    return false;
  }
  return recordSend(script_, "sendSpeedSlider", speed_slider_fraction);
}

bool FakeDriver::Writer::sendStandardDigitalOutput(uint8_t output_pin, bool value)
{
  // Without the cast, uint8_t would stream as a character, so pin 1 would not appear as the digit
  // 1.
  return recordSend(script_, "sendStandardDigitalOutput", static_cast<int>(output_pin), value);
}

bool FakeDriver::Writer::sendConfigurableDigitalOutput(uint8_t output_pin, bool value)
{
  return recordSend(script_, "sendConfigurableDigitalOutput", static_cast<int>(output_pin), value);
}

bool FakeDriver::Writer::sendToolDigitalOutput(uint8_t output_pin, bool value)
{
  return recordSend(script_, "sendToolDigitalOutput", static_cast<int>(output_pin), value);
}

bool FakeDriver::Writer::sendStandardAnalogOuput(uint8_t output_pin, double value)
{
  // Refused unsent, as by the library's writer, when it is no fraction 0 to 1.
  if (!(value >= 0.0 && value <= 1.0))
  {
    return false;
  }
  return recordSend(script_, "sendStandardAnalogOuput", static_cast<int>(output_pin), value);
}

FakeDriver::FakeDriver(DriverScript& script) : script_(script), writer_(script)
{
}

uint32_t FakeDriver::getControlFrequency() const
{
  return script_.control_frequency;
}

const rtde_interface::DataPackage* FakeDriver::getDataPackage()
{
  if (script_.samples.empty())
  {
    // Frees the previous sample here too, so its pointer ends with this call whether or not a new
    // one follows.
    script_.served.reset();
    return nullptr;
  }
  // The move destroys the sample served before. A null entry makes served null, which lets a test
  // place a gap between two samples.
  script_.served = std::move(script_.samples.front());
  script_.samples.pop_front();
  return script_.served.get();
}

bool FakeDriver::writeJointCommand(const vector6d_t& values)
{
  for (const double value : values)
  {
    // One bad value refuses the whole command before anything is recorded, so the count and the
    // last command stay as they were.
    if (!fitsCommandFrame(value))
    {
      return false;
    }
  }
  // Counts commands that passed the check, even when send_result makes the call report failure.
  ++script_.joint_commands;
  script_.last_joint_command = values;
  return script_.send_result;
}

bool FakeDriver::writeJointVelocities(const vector6d_t& values)
{
  if (!std::all_of(values.begin(), values.end(), withinJointSpeedLimit))
  {
    return false;
  }
  ++script_.velocity_commands;
  script_.last_velocity_command = values;
  return script_.send_result;
}

bool FakeDriver::writeKeepalive()
{
  ++script_.keepalives;
  return script_.send_result;
}

void FakeDriver::handBackControl()
{
  script_.sends.push_back("handBackControl");
}

bool FakeDriver::sendScript(const std::string& program)
{
  return recordSend(script_, "sendScript", program);
}

rtde_interface::RTDEWriter& FakeDriver::getRTDEWriter()
{
  return writer_;
}

uint64_t FakeDriver::getSkippedSamples() const
{
  return 0;
}

ProgramStop FakeDriver::getProgramStop() const
{
  return script_.program_stop;
}

bool FakeDriver::isRobotUnreachable() const
{
  return script_.robot_unreachable;
}

DriverStatistics FakeDriver::getStatistics() const
{
  return script_.statistics;
}

CalibrationMatch FakeDriver::getCalibrationMatch() const
{
  return script_.calibration_match;
}

std::string FakeDriver::getRobotCalibrationChecksum() const
{
  return script_.robot_calibration_checksum;
}

DriverFactory fakeDriverFactory(DriverScript& script)
{
  return [&script](DriverSettings settings) -> std::unique_ptr<RobotDriver> {
    script.settings = std::move(settings);
    // Settings and count are stored before the hook runs, so an attempt whose hook throws is still
    // recorded, though no driver comes of it.
    ++script.constructions;
    if (script.on_construction)
    {
      script.on_construction();
    }
    return std::make_unique<FakeDriver>(script);
  };
}
}  // namespace kestrel_driver
