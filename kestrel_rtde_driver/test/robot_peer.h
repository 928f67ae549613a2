#ifndef KESTREL_RTDE_DRIVER_TEST_ROBOT_PEER_H
#define KESTREL_RTDE_DRIVER_TEST_ROBOT_PEER_H

#include <kestrel_rtde_driver/comm/tcp_listener.h>
#include <kestrel_rtde_driver/comm/tcp_socket.h>
#include <kestrel_rtde_driver/kestrel/kestrel_driver.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kestrel_driver
{
namespace test_peer
{
using namespace std::chrono_literals;

/// How the peer answers a driver's handshake.
struct PeerBehaviour
{
  std::set<uint16_t> protocol_versions{ 2 };
  uint32_t controller_major = 5;
  /// Answers that replace the field's type from the protocol's field table, e.g. "NOT_FOUND".
  std::map<std::string, std::string> answers;
  /// The recipe id of the output set-up's answer and of the samples; 0 refuses.
  uint8_t output_recipe_id = 1;
  bool accept_start = true;
  /// Takes connections but never answers.
  bool silent = false;
  /// The calibration reply: 24 values of 0, then this checksum.
  std::string calibration_checksum = "0123456789abcdef";
};

/// A packet: size, type, payload.
std::vector<uint8_t> packet(uint8_t type, const std::vector<uint8_t>& payload);
/// A text message packet.
std::vector<uint8_t> textMessage(const std::string& text, const std::string& source, uint8_t level);

/// A scripted robot on one loopback address, at socket level and written apart from the library's codec: it
/// answers the RTDE handshake, sends what the test asks for, and records input packages and scripts.
class RobotPeer
{
public:
  explicit RobotPeer(const std::string& address, PeerBehaviour behaviour = {});
  ~RobotPeer();

  /// Waits until count handshakes have reached the start of the stream, reconnections included.
  bool waitForStreams(size_t count, std::chrono::milliseconds timeout = 5s);
  /// A data package of the current output recipe whose values follow from seq: BOOL seq % 2, UINT8 seq % 256,
  /// UINT32 seq, UINT64 seq * (2^32 + 1), INT32 -seq, DOUBLE seq + 0.5; element i of a vector: doubles
  /// seq + 0.25 i, VECTOR6INT32 -(seq + i), VECTOR6UINT32 seq + i.
  std::vector<uint8_t> sample(uint32_t seq) const;
  /// Writes bytes to the current RTDE connection.
  void send(const std::vector<uint8_t>& bytes);
  /// Closes the current RTDE connection.
  void dropConnection();
  /// The calibration checksum answered from now on, as by another robot at the same address.
  void setCalibrationChecksum(const std::string& checksum);

  /// The field names of the last output and input set-up.
  std::vector<std::string> outputRecipe() const;
  std::vector<std::string> inputRecipe() const;
  /// The output frequency of the last set-up.
  double frequency() const;

  /// Waits until count input packages (recipe id and values) have arrived; all of them so far.
  std::vector<std::vector<uint8_t>> waitForInputs(size_t count, std::chrono::milliseconds timeout = 2s);
  /// Waits until count scripts have arrived; all of them so far.
  std::vector<std::string> waitForScripts(size_t count, std::chrono::milliseconds timeout = 2s);

  /// Connects from address from to the command channel that the newest script names.
  comm::TcpSocket connectCommandChannel(const std::string& from);

private:
  void run();
  void serveRTDE();
  void answer(uint8_t type, const std::vector<uint8_t>& payload);
  void readScript();
  std::string answerFor(const std::string& field) const;

  const std::string address_;
  const PeerBehaviour behaviour_;
  comm::TcpListener rtde_listener_;
  comm::TcpListener script_listener_;
  int wake_fd_;
  bool stop_ = false;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  comm::TcpSocket rtde_;
  std::vector<uint8_t> rtde_bytes_;
  comm::TcpSocket script_;
  std::string script_text_;
  size_t streams_ = 0;
  std::vector<std::string> output_recipe_;
  std::vector<std::string> output_types_;
  std::vector<std::string> input_recipe_;
  std::string calibration_checksum_;
  double frequency_ = 0.0;
  std::vector<std::vector<uint8_t>> inputs_;
  std::vector<std::string> scripts_;
  std::thread thread_;
};

/// The type name of a field in the protocol's field table; "NOT_FOUND" for others.
std::string fieldType(const std::string& name);
/// The peer's copy of the protocol's field table, outputs and inputs: name to type name.
const std::map<std::string, std::string>& fieldTypes();
/// Reads one command frame within timeout; false when none came whole.
bool readFrame(const comm::TcpSocket& socket, std::array<int32_t, 8>& frame, std::chrono::milliseconds timeout = 2s);
/// The path of a shipped resource file.
std::string resource(const std::string& name);
/// A driver for the robot at address with the shipped template and recipes unless others are given.
std::unique_ptr<KestrelDriver> startDriver(const std::string& address, std::function<void(bool)> on_program_state = {},
                                           std::unique_ptr<ToolCommSetup> tool = nullptr,
                                           const std::string& input_recipe = resource("rtde_input_recipe.txt"),
                                           const std::string& calibration_checksum = "");
}  // namespace test_peer
}  // namespace kestrel_driver

#endif
