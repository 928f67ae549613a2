/*
 * Implements the KestrelDriver and RTDEWriter members on top of one process-wide DriverScript
 * instead of a robot connection. A test fills the script first; the constructor then records its
 * arguments there, getDataPackage moves the queued samples out one per call, and commands are
 * counted or written down as text before the scripted result is returned. Since all drivers in the
 * process share the script, whatever one test leaves in it is seen by the next unless it is reset.
 */
#include "scripted_driver.h"

#include <sstream>
#include <utility>

namespace kestrel_driver
{
// The static is built on the first call, so the script can be used whatever the initialisation
// order of other files.
DriverScript& driverScript()
{
  static DriverScript script;
  return script;
}

namespace
{
/// A sample of every field that the node reads but without.
rtde_interface::DataPackage makeSample(const std::string& without)
{
  rtde_interface::DataPackage sample;
  const vector6d_t zeros{};
  // The casts fix the type that each value holds in the variant: a plain 0 is an int, not the
  // uint32_t or uint64_t that such a field carries.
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
  };
  for (const auto& field : fields)
  {
    // A name that matches no field leaves the sample complete.
    if (field.first != without)
    {
      sample.setData(field.first, field.second);
    }
  }
  return sample;
}
}  // namespace

// Hands out a copy on the heap, so a test may change its sample without altering later ones.
// Leaving a field out builds a new package on each call instead of copying the shared one.
std::unique_ptr<rtde_interface::DataPackage> fullSample(const std::string& without)
{
  // Full samples share one layout, as the driver's one package does, so the node finds their fields once.
  static const rtde_interface::DataPackage full = makeSample("");
  return std::make_unique<rtde_interface::DataPackage>(without.empty() ? full : makeSample(without));
}

namespace
{
/// Records one send with its arguments and answers with the scripted result.
template <typename... Args>
bool recordSend(const std::string& operation, const Args&... args)
{
  std::ostringstream line;
  // boolalpha turns bools into "true" and "false". The fold below puts one space before each
  // argument, so 0.5 gives "sendSpeedSlider 0.5"; doubles print with the stream's default six
  // significant digits.
  line << std::boolalpha << operation;
  ((line << ' ' << args), ...);
  // Recorded before the result is looked at, so a send scripted to fail still appears in the list.
  driverScript().sends.push_back(line.str());
  return driverScript().send_result;
}
}  // namespace

namespace rtde_interface
{
class RTDEWriter::Impl
{
};

RTDEWriter::RTDEWriter(Impl& impl) : impl_(impl)
{
}

bool RTDEWriter::sendSpeedSlider(double speed_slider_fraction)
{
  return recordSend("sendSpeedSlider", speed_slider_fraction);
}

bool RTDEWriter::sendStandardDigitalOutput(uint8_t output_pin, bool value)
{
  // Without the cast the uint8_t pin would be streamed as a character, not as a number.
  return recordSend("sendStandardDigitalOutput", static_cast<int>(output_pin), value);
}

bool RTDEWriter::sendConfigurableDigitalOutput(uint8_t output_pin, bool value)
{
  return recordSend("sendConfigurableDigitalOutput", static_cast<int>(output_pin), value);
}

bool RTDEWriter::sendToolDigitalOutput(uint8_t output_pin, bool value)
{
  return recordSend("sendToolDigitalOutput", static_cast<int>(output_pin), value);
}

bool RTDEWriter::sendStandardAnalogOuput(uint8_t output_pin, double value)
{
  return recordSend("sendStandardAnalogOuput", static_cast<int>(output_pin), value);
}
}  // namespace rtde_interface

class KestrelDriver::Impl
{
public:
  // Must stay declared before `writer`, which is bound to it on construction.
  rtde_interface::RTDEWriter::Impl writer_impl;
  rtde_interface::RTDEWriter writer{ writer_impl };
};

// The control frequency is read from the script once, here, so a test has to set it before the
// driver is built.
KestrelDriver::KestrelDriver(const std::string& robot_ip, const std::string& script_file,
                             const std::string& output_recipe_file, const std::string& input_recipe_file,
                             std::function<void(bool)> /*handle_program_state*/,
                             std::unique_ptr<ToolCommSetup> tool_comm_setup, const std::string& calibration_checksum,
                             std::vector<rtde_interface::RequiredField> required_outputs)
  : impl_(new Impl), control_frequency_(driverScript().control_frequency)
{
  DriverScript& script = driverScript();
  script.robot_ip = robot_ip;
  script.script_file = script_file;
  script.output_recipe_file = output_recipe_file;
  script.input_recipe_file = input_recipe_file;
  script.calibration_checksum = calibration_checksum;
  script.tool_comm_setup = std::move(tool_comm_setup);
  script.required_outputs = std::move(required_outputs);
  ++script.constructions;
  // Comes last, so the hook sees the recorded arguments and the raised count; both stay in the
  // script even if it throws and no driver results.
  if (script.on_construction)
  {
    script.on_construction();
  }
}

KestrelDriver::~KestrelDriver() = default;

const rtde_interface::DataPackage* KestrelDriver::getDataPackage()
{
  DriverScript& script = driverScript();
  if (script.samples.empty())
  {
    script.served.reset();
    return nullptr;
  }
  // A null entry takes its turn like any other: a queue of A, null, B serves A, then nullptr, then
  // B.
  script.served = std::move(script.samples.front());
  script.samples.pop_front();
  return script.served.get();
}

bool KestrelDriver::writeJointCommand(const vector6d_t& values)
{
  // All values are checked before anything is recorded, so a refused command leaves the count and
  // the last command as they were, whatever send_result says.
  for (const double value : values)
  {
    if (!fitsCommandFrame(value))
    {
      return false;
    }
  }
  ++driverScript().joint_commands;
  driverScript().last_joint_command = values;
  return driverScript().send_result;
}

bool KestrelDriver::writeKeepalive()
{
  ++driverScript().keepalives;
  return driverScript().send_result;
}

void KestrelDriver::handBackControl()
{
  // Goes into the same list as the other sends, so a test can check its place among them.
  driverScript().sends.push_back("handBackControl");
}

bool KestrelDriver::sendScript(const std::string& program)
{
  return recordSend("sendScript", program);
}

rtde_interface::RTDEWriter& KestrelDriver::getRTDEWriter()
{
  return impl_->writer;
}

uint64_t KestrelDriver::getSkippedSamples() const
{
  return 0;
}

ProgramStop KestrelDriver::getProgramStop() const
{
  return driverScript().program_stop;
}

bool KestrelDriver::isRobotUnreachable() const
{
  return driverScript().robot_unreachable;
}
}  // namespace kestrel_driver
