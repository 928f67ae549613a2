#ifndef KESTREL_ROBOT_SIM_PROBE_RTDE_CLIENT_H
#define KESTREL_ROBOT_SIM_PROBE_RTDE_CLIENT_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace probe
{
/// Builds big-endian payloads.
class Bytes
{
public:
  Bytes& u8(uint8_t v);
  Bytes& u16(uint16_t v);
  Bytes& u32(uint32_t v);
  Bytes& i32(int32_t v);
  Bytes& f64(double v);
  Bytes& text(const std::string& v);
  /// The bytes so far.
  const std::vector<uint8_t>& data() const
  {
    return data_;
  }

private:
  Bytes& big(uint64_t v, size_t size);
  std::vector<uint8_t> data_;
};

/// One received packet.
struct Packet
{
  size_t size;  ///< as the header says, header included
  uint8_t type;
  std::vector<uint8_t> payload;
};

/// A set-up reply.
struct Recipe
{
  uint8_t id = 0;
  std::vector<std::string> names;
  std::vector<std::string> types;
};

/// One decoded sample: field name to its values (every number as a double).
using Values = std::map<std::string, std::vector<double>>;

/// A minimal RTDE client, written from the wire description alone.
class RTDEClient
{
public:
  RTDEClient() = default;
  ~RTDEClient();
  RTDEClient(const RTDEClient&) = delete;
  RTDEClient& operator=(const RTDEClient&) = delete;

  /// Connects, retrying for up to timeout_ms.
  bool connect(const std::string& address, uint16_t port, int timeout_ms = 5000);
  /// Closes the connection.
  void close();
  /// Sends one packet.
  bool send(uint8_t type, const std::vector<uint8_t>& payload);
  /// Sends raw bytes.
  bool sendRaw(const std::vector<uint8_t>& bytes);
  /// The next packet; empty on time-out or close.
  std::optional<Packet> receive(int timeout_ms = 3000);
  /// The next packet of that type, skipping others.
  std::optional<Packet> receiveType(uint8_t type, int timeout_ms = 3000);

  /// Asks for a protocol version; true when accepted.
  bool negotiate(uint16_t version = 2);
  /// Sets up outputs; the reply.
  Recipe setupOutputs(double frequency, const std::vector<std::string>& names);
  /// Sets up inputs; the reply.
  Recipe setupInputs(const std::vector<std::string>& names);
  /// Starts streaming; true when accepted.
  bool start();
  /// Version, output set-up at frequency and start in one go; false when any step fails.
  bool stream(const std::vector<std::string>& names, double frequency = 500.0);
  /// The next data package decoded with the output recipe; empty on time-out.
  std::optional<Values> nextSample(int timeout_ms = 3000);
  /// Sends an input package for recipe, each field from values (0 when missing), encoded by its type.
  bool sendInputs(const Recipe& recipe, const std::map<std::string, double>& values);
  /// The socket.
  int fd() const
  {
    return fd_;
  }

private:
  Recipe setup(uint8_t type, const Bytes& payload, const std::vector<std::string>& names);

  int fd_ = -1;
  Recipe output_;
};

/// The wire size of a type name, 0 for an unknown one.
size_t typeSize(const std::string& type);
}  // namespace probe

#endif
