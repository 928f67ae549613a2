/*
 * Turns command-line arguments into an Options value and checks the values on the way.
 * parseOptions walks the arguments and pairs names with values, applyOption picks the field and
 * its rule, and fail words the message. A refused value ends the parsing with
 * std::invalid_argument, so the caller gets no half-filled Options.
 */
#include <kestrel_robot_sim/options.h>
#include <kestrel_robot_sim/text.h>

#include <arpa/inet.h>

#include <stdexcept>

namespace kestrel_robot_sim
{
namespace
{
[[noreturn]] void fail(const std::string& option, const std::string& value, const char* expected)
{
  throw std::invalid_argument(option + " " + value + ": expected " + expected);
}

// Port 0 is refused as well; after the range check the cast to 16 bits cannot lose anything.
uint16_t parsePort(const std::string& option, const std::string& value)
{
  int64_t port = 0;
  if (!parseInteger(value, 1, 65535, port))
  {
    fail(option, value, "a port 1 to 65535");
  }
  return static_cast<uint16_t>(port);
}

std::array<uint32_t, 3> parseVersion(const std::string& option, const std::string& value)
{
  const auto parts = split(value, '.');
  std::array<uint32_t, 3> version{};
  for (size_t i = 0; i < version.size(); ++i)
  {
    int64_t number = 0;
    // The part count is tested before parts[i] is read, so 5.9 fails in the first round instead of
    // reading past the end. 5.9.0 gives {5, 9, 0}.
    if (parts.size() != version.size() || !parseInteger(parts[i], 0, UINT32_MAX, number))
    {
      fail(option, value, "MAJOR.MINOR.BUGFIX");
    }
    version[i] = static_cast<uint32_t>(number);
  }
  return version;
}

void applyOption(Options& options, const std::string& option, const std::string& value)
{
  in_addr address{};
  double number = 0.0;
  if (option == "--address")
  {
    // inet_pton takes dotted IPv4 addresses and no host names, so localhost is refused. The binary
    // result serves only as the check; the text is what is stored.
    if (inet_pton(AF_INET, value.c_str(), &address) != 1)
    {
      fail(option, value, "an IPv4 address");
    }
    options.address = value;
  }
  else if (option == "--rtde-port")
  {
    options.rtde_port = parsePort(option, value);
  }
  else if (option == "--script-port")
  {
    options.script_port = parsePort(option, value);
  }
  else if (option == "--dashboard-port")
  {
    options.dashboard_port = parsePort(option, value);
  }
  else if (option == "--force-rate")
  {
    if (!parseDouble(value, number) || number < 1.0 || number > kMaxRate)
    {
      fail(option, value, "a rate from 1 to 20000 Hz");
    }
    options.force_rate = number;
  }
  else if (option == "--version")
  {
    options.version = parseVersion(option, value);
  }
  else if (option == "--initial-joints")
  {
    // parseJoints gets the field itself as its target, so the limits are checked on the stored
    // value; a refused one is discarded with the whole Options when fail throws.
    if (!parseJoints(value, options.initial_joints) || !withinJointLimits(options.initial_joints))
    {
      fail(option, value, "six comma separated positions within +-2 pi rad");
    }
  }
  else if (option == "--payload")
  {
    if (!parseDouble(value, number) || number < 0.0 || number > 1000.0)
    {
      fail(option, value, "a mass from 0 to 1000 kg");
    }
    options.payload_kg = number;
  }
  else if (option == "--seed")
  {
    uint64_t seed = 0;
    if (!parseUnsigned(value, seed))
    {
      fail(option, value, "an unsigned integer");
    }
    options.seed = seed;
  }
  else if (option == "--start-mode")
  {
    if (value != "running" && value != "power_off")
    {
      fail(option, value, "running or power_off");
    }
    options.start_powered_off = value == "power_off";
  }
  else if (option == "--serial-number")
  {
    uint64_t serial_number = 0;
    if (!parseUnsigned(value, serial_number))
    {
      fail(option, value, "an unsigned integer");
    }
    // Fills the same two fields as --calibration, which is why parseOptions accepts only one of
    // the two options.
    options.calibration = seededCalibration(serial_number);
    options.calibration_source = "serial number " + value;
  }
  else if (option == "--calibration")
  {
    try
    {
      options.calibration = readCalibrationFile(value);
    }
    catch (const std::invalid_argument& e)
    {
      // Puts the option and the file name in front of the reader's own message.
      throw std::invalid_argument(option + " " + value + ": " + e.what());
    }
    options.calibration_source = "file " + value;
  }
  else if (option == "--latency-log")
  {
    if (value.empty())
    {
      fail(option, value, "a file name");
    }
    options.latency_log = value;
  }
  else
  {
    throw std::invalid_argument("unknown option " + option);
  }
}
}  // namespace

Options parseOptions(const std::vector<std::string>& args)
{
  Options options;
  bool calibrated = false;
  for (size_t i = 0; i < args.size(); ++i)
  {
    const std::string& arg = args[i];
    // ROS remappings such as __name:=sim are skipped. A value given as a separate argument does
    // not reach this test, because ++i below has already consumed it.
    if (arg.find(":=") != std::string::npos)
    {
      continue;
    }
    if (arg == "--help" || arg == "-h")
    {
      options.help = true;
      continue;
    }
    const size_t equals = arg.find('=');
    // Without an equals sign the position is npos and substr returns the whole argument, so name
    // is right for both spellings.
    const std::string name = arg.substr(0, equals);
    if (name == "--serial-number" || name == "--calibration")
    {
      // The flag is shared by both options, so giving the same one twice is refused too.
      if (calibrated)
      {
        throw std::invalid_argument("--serial-number and --calibration each choose the calibration: give one");
      }
      calibrated = true;
    }
    if (equals != std::string::npos)
    {
      // The split is at the first equals sign: --latency-log=a=b gives the value a=b.
      applyOption(options, arg.substr(0, equals), arg.substr(equals + 1));
    }
    else if (i + 1 < args.size())
    {
      // The next argument is taken as the value whatever it looks like, which lets values with a
      // leading minus through, such as -1.57,0,0,0,0,0.
      applyOption(options, arg, args[++i]);
    }
    else
    {
      // Only the last argument gets here, as it has no successor to serve as its value.
      throw std::invalid_argument(arg.rfind("--", 0) == 0 ? arg + " needs a value" : "unknown argument " + arg);
    }
  }
  return options;
}

// The defaults are spelled out in this text, so a changed default must be changed here as well.
std::string usage()
{
  return "usage: kestrel_robot_sim [--address A] [--rtde-port P] [--script-port P] [--dashboard-port P]\n"
         "                         [--force-rate HZ] [--version MAJOR.MINOR.BUGFIX] [--initial-joints q1,...,q6]\n"
         "                         [--payload KG] [--seed N] [--latency-log FILE] [--start-mode running|power_off]\n"
         "                         [--serial-number N | --calibration KINEMATICS_FILE]\n"
         "defaults: 127.0.0.1, ports 41010/41011/41012, the rate the client requests, version 5.9.0,\n"
         "joints 0,-1.5708,1.5708,-1.5708,-1.5708,0, payload 0 kg, no noise, no latency log, running,\n"
         "the nominal kinematics\n";
}
}  // namespace kestrel_robot_sim
