/*
 * Brings up the robot connection and keeps the control program running on it. The constructor
 * reads the script template and the recipes, connects the RTDE client, opens the command channel
 * on that connection's local address, and then sends the filled-in program, which connects back to
 * the channel. When the RTDE connection is lost, one handler notes whether the program went down
 * with it; when it is back, the other checks the calibration again and, if so, sends the program
 * once more. KestrelDriver's own methods pass calls on to these parts.
 */
#include <kestrel_rtde_driver/comm/socket_address.h>
#include <kestrel_rtde_driver/kestrel/calibration_check.h>
#include <kestrel_rtde_driver/kestrel/command_channel.h>
#include <kestrel_rtde_driver/kestrel/control_program.h>
#include <kestrel_rtde_driver/kestrel/kestrel_driver.h>
#include <kestrel_rtde_driver/kestrel/script_sender.h>
#include <kestrel_rtde_driver/rtde/recipe.h>
#include <kestrel_rtde_driver/rtde/rtde_client.h>
#include <kestrel_rtde_driver/rtde/rtde_writer_impl.h>
#include <kestrel_rtde_driver/text_file.h>

#include <ros/console.h>

#include <algorithm>
#include <cctype>

namespace kestrel_driver
{
namespace
{
constexpr uint16_t kRTDEPort = 41010;
constexpr uint16_t kScriptPort = 41011;
/// Tool communication needs a controller of at least this major version.
constexpr uint32_t kToolCommMajorVersion = 5;
/// getDataPackage gives up after this many control periods without a sample.
constexpr uint32_t kSampleTimeoutPeriods = 10;
/// A program that stopped this shortly before the RTDE connection was lost went down with the robot, not by a
/// stop of the user's.
constexpr std::chrono::seconds kProgramLossWindow{ 1 };

std::string readScriptTemplate(const std::string& path)
{
  const std::string text = readTextFile(path, "Script file");
  // all_of() is true for an empty text as well, so an empty file and one of only white space are
  // both rejected. The lambda takes unsigned char because std::isspace() is undefined for most
  // negative values.
  if (std::all_of(text.begin(), text.end(), [](const unsigned char c) { return std::isspace(c) != 0; }))
  {
    throw KestrelException("Script file '" + path + "' is empty");
  }
  return text;
}
}  // namespace

/// Everything the driver owns, in the order it comes up; files are read before anything connects.
class KestrelDriver::Impl
{
public:
  // The tool setup, the callback and the required outputs are moved out of settings. Members are
  // initialized in their order of declaration, which the steps depend on: command_ needs the
  // addresses of the connected rtde_.
  explicit Impl(DriverSettings& settings)
    : calibration_(settings.calibration_checksum, settings.robot_ip)
    , script_file_(settings.script_file)
    , script_template_(readScriptTemplate(settings.script_file))
    , recipes_{ rtde_interface::readRecipe(settings.output_recipe_file),
                rtde_interface::readRecipe(settings.input_recipe_file), std::move(settings.required_outputs) }
    , tool_comm_setup_(std::move(settings.tool_comm_setup))
    , writer_(writer_impl_)
    , rtde_(comm::SocketAddress::resolve(settings.robot_ip, kRTDEPort), recipes_, writer_impl_)
    , command_(rtde_.localAddress(), rtde_.robotAddress(), std::move(settings.handle_program_state))
    , script_sender_(rtde_.robotAddress().withPort(kScriptPort))
  {
    const rtde_interface::ControllerVersion& version = rtde_.controllerVersion();
    ROS_INFO("Connected to the robot at %s, controller version %u.%u.%u.%u", rtde_.robotAddress().host().c_str(),
             version.major, version.minor, version.bugfix, version.build);
    // Checked before the program is sent, so a controller that is too old never receives the tool
    // commands: major version 3 with a tool setup throws here.
    if (tool_comm_setup_ && version.major < kToolCommMajorVersion)
    {
      throw ToolCommNotAvailable("Tool communication needs a robot controller of major version " +
                                     std::to_string(kToolCommMajorVersion) + " or later; the robot at " +
                                     rtde_.robotAddress().host() + " runs " + std::to_string(version.major),
                                 kToolCommMajorVersion, version.major);
    }
    calibration_.check(rtde_.calibrationChecksum());
    // deliver() throws where send() would return false, so a failure here makes the construction
    // fail. The channel comes up before this, since the program may connect back at once.
    script_sender_.deliver(controlProgram());
    ROS_INFO("Sent the control program; it connects back to %s:%u", rtde_.localAddress().host().c_str(),
             command_.port());
    // Set after the first delivery, so that restoreProgram() cannot run before it. The loss is
    // judged when it happens, because by the time the robot is back the program's end may lie
    // outside the window.
    rtde_.setConnectionEvents(
        { [this] { program_went_with_connection_ = command_.programRanWithin(kProgramLossWindow); },
          [this] {
            calibration_.check(rtde_.calibrationChecksum());
            restoreProgram();
          } });
  }

  ~Impl()
  {
    // The handlers use the command channel, which goes before the RTDE client.
    rtde_.setConnectionEvents({});
  }

  std::string controlProgram() const
  {
    // Built anew at each call, so a program sent again carries the local address that rtde_
    // reports at that moment.
    const ControlProgramSettings settings{ rtde_.localAddress().host(), command_.port(), kFirstFrameWatchdogMs,
                                           tool_comm_setup_.get() };
    return fillControlProgram(script_template_, script_file_, settings);
  }

  /// After a reconnection: a program that went down with the connection runs again, as it did before; one that
  /// the user had stopped (on the robot, or by no longer sending commands) stays stopped.
  void restoreProgram()
  {
    if (!program_went_with_connection_)
    {
      return;
    }
    // Cleared before sending, so one loss leads to at most one attempt, even if that fails.
    program_went_with_connection_ = false;
    // A robot that rebooted without closing anything leaves a dead command connection behind.
    command_.dropProgram();
    // The new program gets in only once the old connection is closed, as the channel refuses a
    // second one. Its thread handles an end before new connections in the same round.
    if (script_sender_.send(controlProgram()))
    {
      ROS_INFO("The robot is back and the control program ran when the connection was lost: sent it again");
    }
    else
    {
      ROS_ERROR("The robot is back, but sending the control program again failed; restart the node to retry");
    }
  }

  // Destruction runs in reverse order: command_ goes before rtde_, and rtde_ before the
  // writer_impl_ it was given.
  CalibrationCheck calibration_;
  const std::string script_file_;
  const std::string script_template_;
  const rtde_interface::Recipes recipes_;
  const std::unique_ptr<ToolCommSetup> tool_comm_setup_;
  rtde_interface::RTDEWriter::Impl writer_impl_;
  rtde_interface::RTDEWriter writer_;
  rtde_interface::RTDEClient rtde_;
  CommandChannel command_;
  const ScriptSender script_sender_;
  /// Set on the RTDE client's thread when a connection is lost, used there when it is back.
  bool program_went_with_connection_ = false;
};

KestrelDriver::KestrelDriver(DriverSettings settings)
  : impl_(std::make_unique<Impl>(settings)), control_frequency_(rtde_interface::kOutputFrequency)
{
}

KestrelDriver::KestrelDriver(const std::string& robot_ip, const std::string& script_file,
                             const std::string& output_recipe_file, const std::string& input_recipe_file,
                             std::function<void(bool)> handle_program_state,
                             std::unique_ptr<ToolCommSetup> tool_comm_setup, const std::string& calibration_checksum,
                             std::vector<rtde_interface::RequiredField> required_outputs)
  : KestrelDriver(DriverSettings{ robot_ip, script_file, output_recipe_file, input_recipe_file,
                                  std::move(tool_comm_setup), calibration_checksum, std::move(handle_program_state),
                                  std::move(required_outputs) })
{
}

KestrelDriver::~KestrelDriver() = default;

const rtde_interface::DataPackage* KestrelDriver::getDataPackage()
{
  // The wait is ten control periods in microseconds; a frequency of 500, for example, would give
  // 10 * 1000000 / 500 = 20000.
  return impl_->rtde_.getDataPackage(std::chrono::microseconds(kSampleTimeoutPeriods * 1000000 / control_frequency_));
}

bool KestrelDriver::writeJointCommand(const vector6d_t& values)
{
  return impl_->command_.writeJointCommand(values);
}

bool KestrelDriver::writeJointVelocities(const vector6d_t& values)
{
  return impl_->command_.writeJointVelocities(values);
}

bool KestrelDriver::writeKeepalive()
{
  return impl_->command_.writeKeepalive();
}

void KestrelDriver::handBackControl()
{
  impl_->command_.handBack();
}

bool KestrelDriver::sendScript(const std::string& program)
{
  // Goes over a connection of its own, apart from the command channel. An empty or only partly
  // sent program is logged and gives false instead of an exception.
  return impl_->script_sender_.send(program);
}

rtde_interface::RTDEWriter& KestrelDriver::getRTDEWriter()
{
  return impl_->writer_;
}

uint64_t KestrelDriver::getSkippedSamples() const
{
  return impl_->rtde_.skippedSamples();
}

ProgramStop KestrelDriver::getProgramStop() const
{
  return impl_->command_.lastStop();
}

bool KestrelDriver::isRobotUnreachable() const
{
  return impl_->rtde_.robotUnreachable();
}

DriverStatistics KestrelDriver::getStatistics() const
{
  // The values are read one after the other without a common lock, so they can come from slightly
  // different moments.
  DriverStatistics statistics;
  statistics.reconnections = impl_->rtde_.reconnections();
  statistics.skipped_samples = impl_->rtde_.skippedSamples();
  statistics.program_connected = impl_->command_.connected();
  statistics.commands_sent = impl_->command_.commandsSent();
  statistics.keepalives_sent = impl_->command_.keepalivesSent();
  return statistics;
}

CalibrationMatch KestrelDriver::getCalibrationMatch() const
{
  return impl_->calibration_.outcome();
}

std::string KestrelDriver::getRobotCalibrationChecksum() const
{
  return impl_->calibration_.robotChecksum();
}
}  // namespace kestrel_driver
