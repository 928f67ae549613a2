#ifndef KESTREL_RTDE_DRIVER_RTDE_HANDSHAKE_H
#define KESTREL_RTDE_DRIVER_RTDE_HANDSHAKE_H

#include <kestrel_rtde_driver/comm/tcp_socket.h>
#include <kestrel_rtde_driver/deferred_log.h>
#include <kestrel_rtde_driver/rtde/field_type.h>
#include <kestrel_rtde_driver/rtde/packet_buffer.h>
#include <kestrel_rtde_driver/rtde/required_field.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel_driver
{
namespace rtde_interface
{
/// The RTDE protocol version that the library speaks.
constexpr uint16_t kProtocolVersion = 2;
/// The output rate asked for, in Hz: the robot's native rate.
constexpr uint32_t kOutputFrequency = 500;

/// The controller software version that the robot reports.
struct ControllerVersion
{
  uint32_t major;
  uint32_t minor;
  uint32_t bugfix;
  uint32_t build;
};

/// Values of the robot's calibration reply before its checksum: d, a, alpha, theta offset of each joint.
constexpr size_t kCalibrationValues = 24;
/// The longest calibration checksum taken from the robot.
constexpr size_t kMaxCalibrationChecksum = 64;

/// The field names that the driver asks for, and the output fields that its user relies on.
struct Recipes
{
  std::vector<std::string> outputs;
  std::vector<std::string> inputs;
  std::vector<RequiredField> required_outputs;
};

/// What the robot answered during the handshake.
struct SetupResult
{
  ControllerVersion controller_version;
  std::string calibration_checksum;  ///< the checksum of the robot's own kinematics
  uint8_t output_recipe_id;
  std::vector<FieldType> output_types;
  uint8_t input_recipe_id;
  std::vector<FieldType> input_types;
};

/// Runs protocol version, controller version, calibration, output set-up, input set-up and start on a fresh connection.
/// Throws VersionMismatch when protocol 2 is refused, RecipeMismatch when a required output field is missing or
/// answered with another type (before the stream starts), comm::WaitInterrupted when waits are interrupted,
/// KestrelException naming the robot and what failed
/// otherwise: a refused field, a refused start, a malformed reply, a time-out or a lost connection. Not real-time
/// safe: allocates and waits for the robot.
SetupResult runHandshake(const comm::TcpSocket& socket, PacketBuffer& buffer, const Recipes& recipes,
                         DeferredLog& log);
}  // namespace rtde_interface
}  // namespace kestrel_driver

#endif
