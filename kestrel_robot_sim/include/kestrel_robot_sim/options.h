#ifndef KESTREL_ROBOT_SIM_OPTIONS_H
#define KESTREL_ROBOT_SIM_OPTIONS_H

#include <kestrel_robot_sim/arm.h>
#include <kestrel_robot_sim/calibration.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrel_robot_sim
{
/// Highest rate that a client may request or the command line may force, in Hz.
constexpr double kMaxRate = 20000.0;

/// The simulator's command line.
struct Options
{
  std::string address = "127.0.0.1";          ///< IPv4 address to listen on and connect from
  uint16_t rtde_port = 41010;
  uint16_t script_port = 41011;
  uint16_t dashboard_port = 41012;
  double force_rate = 0.0;                     ///< Hz; 0: stream at the rate the client requests
  std::array<uint32_t, 3> version = { 5, 9, 0 };  ///< controller major, minor, bugfix
  Joints initial_joints = kDefaultInitialJoints;
  double payload_kg = 0.0;
  std::optional<uint64_t> seed;                ///< set: reproducible sensor noise
  std::string latency_log;                     ///< set: the file that gets the times of samples and frames
  bool start_powered_off = false;              ///< --start-mode power_off: the arm starts powered off
  Calibration calibration = nominalCalibration();  ///< --calibration FILE or --serial-number N; else nominal
  std::string calibration_source = "nominal";  ///< where the calibration comes from, for the log
  bool help = false;                           ///< --help: print usage and exit
};

/// Reads the arguments after the program name; throws std::invalid_argument naming the bad option. Arguments
/// of the form "name:=value" (ROS remappings that roslaunch appends) are ignored. Not real-time safe.
Options parseOptions(const std::vector<std::string>& args);

/// The usage text. Not real-time safe.
std::string usage();
}  // namespace kestrel_robot_sim

#endif
