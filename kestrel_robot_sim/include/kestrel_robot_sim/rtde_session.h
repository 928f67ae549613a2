#ifndef KESTREL_ROBOT_SIM_RTDE_SESSION_H
#define KESTREL_ROBOT_SIM_RTDE_SESSION_H

#include <kestrel_robot_sim/connection.h>
#include <kestrel_robot_sim/robot.h>
#include <kestrel_robot_sim/rtde_fields.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel_robot_sim
{
/// Malformed packets that the robot sends on request, to test the client's robustness.
enum class Garbage
{
  UNKNOWN_TYPE,  ///< a packet of a type no client expects
  SHORT_DATA,    ///< a data package one byte shorter than the output recipe
  LONG_DATA,     ///< a data package one byte longer than the output recipe
  BAD_TEXT,      ///< a text message whose length runs past its packet
  FRAMING,       ///< a packet size below 3, then the connection closes
  ALL            ///< all of the above in this order
};

/// The garbage of that name ("unknown_type", ... "all"); false for another name. Real-time safe.
bool parseGarbage(std::string_view name, Garbage& garbage);

/// What a session needs from the rest of the robot.
struct RTDEContext
{
  Robot& robot;
  std::array<uint32_t, 3> version;  ///< major, minor, bugfix
  double force_rate;                ///< Hz; 0: the requested rate sets the robot's rate
  /// True when a session other than the asker writes the input field.
  std::function<bool(std::string_view field, const void* asker)> input_in_use;
};

/// One RTDE client: the handshake, its recipes, its output stream and its inputs.
class RTDESession
{
public:
  /// Not real-time safe.
  RTDESession(int fd, std::string peer, RTDEContext& context);

  /// The socket. Real-time safe.
  Connection& connection()
  {
    return connection_;
  }
  /// Reads and answers what arrived; writes what waits to be sent. Not real-time safe.
  void onEvent(short revents);
  /// Sends one output sample when streaming; true when it went out. Real-time safe: a sample that the socket
  /// cannot take at once is dropped rather than queued. written_at, if given, gets the time (monotonicNs) just
  /// before its bytes went to the socket, after the sample was encoded.
  bool sendSample(const Sample& sample, int64_t* written_at = nullptr);
  /// True when one of this client's input recipes holds the field. Real-time safe.
  bool writesInput(std::string_view field) const;
  /// Sends malformed packets. Not real-time safe.
  void sendGarbage(Garbage garbage);

private:
  struct OutputRecipe
  {
    uint8_t id;
    std::vector<const OutputField*> fields;
    size_t size;  ///< bytes of the values
  };
  struct InputRecipe
  {
    std::vector<const InputField*> fields;
    size_t size;  ///< bytes of the values
  };

  void handlePacket(uint8_t type, const uint8_t* payload, size_t size);
  void setupOutputs(const uint8_t* payload, size_t size);
  void setupInputs(const uint8_t* payload, size_t size);
  void applyInputs(const uint8_t* payload, size_t size);
  void reply(uint8_t type, const std::vector<uint8_t>& payload);
  void replyAccepted(uint8_t type, bool accepted);
  void sendText(const std::string& message, const std::string& source, uint8_t level);
  uint8_t nextRecipeId();
  void problem(const std::string& text);

  Connection connection_;
  RTDEContext& context_;
  uint8_t last_recipe_id_ = 0;
  std::optional<OutputRecipe> output_;
  std::map<uint8_t, InputRecipe> inputs_;
  bool streaming_ = false;
  std::vector<uint8_t> packet_;   ///< the sample being sent, reserved for the largest packet
  uint64_t problems_ = 0;         ///< malformed or refused packets received
  uint64_t dropped_samples_ = 0;  ///< samples the socket could not take
};
}  // namespace kestrel_robot_sim

#endif
