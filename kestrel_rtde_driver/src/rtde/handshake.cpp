/*
 * Sets up a fresh RTDE connection by a fixed series of requests: protocol version, controller
 * version, calibration, output recipe, input recipe and start. Exchange sends a request and reads
 * packets until the reply of the same type arrives, and the helper functions check and unpack that
 * reply. A refusal, a malformed answer or a time-out ends the handshake with an exception, so a
 * returned result is complete. Packets that follow the start reply stay in the caller's buffer.
 */
#include <kestrel_rtde_driver/comm/big_endian.h>
#include <kestrel_rtde_driver/comm/wait_interrupt.h>
#include <kestrel_rtde_driver/exceptions.h>
#include <kestrel_rtde_driver/rtde/handshake.h>
#include <kestrel_rtde_driver/rtde/packet_type.h>
#include <kestrel_rtde_driver/rtde/text_message.h>

#include <algorithm>
#include <chrono>
#include <sstream>

namespace kestrel_driver
{
namespace rtde_interface
{
namespace
{
// Applies to sending a request and, counted afresh, to waiting for its reply.
constexpr std::chrono::milliseconds kReplyTimeout{ 2000 };
/// A data package's header and recipe id.
constexpr size_t kDataPackageOverhead = kPacketHeaderSize + 1;

/// Requests and their replies on a fresh RTDE connection.
class Exchange
{
public:
  Exchange(const comm::TcpSocket& socket, PacketBuffer& buffer, DeferredLog& log)
    : socket_(socket), buffer_(buffer), log_(log), robot_(socket.peerAddress().toString())
  {
  }

  /// Sends a request of type and returns the payload of the robot's reply of the same type.
  std::vector<uint8_t> request(const PacketType type, const std::vector<uint8_t>& payload, const std::string& what)
  {
    const size_t size = kPacketHeaderSize + payload.size();
    // Checked before the size is narrowed to the 16 bits of the length field, where a larger
    // number would silently lose its upper part.
    if (size > kMaxPacketSize)
    {
      fail("cannot take " + what + ": the request needs " + std::to_string(size) +
           " bytes, more than one packet holds");
    }
    std::vector<uint8_t> packet(kPacketHeaderSize);
    comm::writeBigEndian(static_cast<uint16_t>(size), packet.data());
    packet[2] = static_cast<uint8_t>(type);
    packet.insert(packet.end(), payload.begin(), payload.end());
    if (socket_.sendAll(packet.data(), packet.size(), kReplyTimeout) != packet.size())
    {
      fail("did not take " + what + ": sending failed");
    }
    return awaitReply(type, what);
  }

  /// Throws KestrelException "The robot at <address> <text>".
  [[noreturn]] void fail(const std::string& text) const
  {
    throw KestrelException("The robot at " + robot_ + " " + text);
  }

  const std::string& robot() const
  {
    return robot_;
  }

private:
  std::vector<uint8_t> awaitReply(const PacketType type, const std::string& what)
  {
    // Fixed once per request; each wait below gets only the time that is left, so text messages in
    // between do not restart it.
    const auto deadline = std::chrono::steady_clock::now() + kReplyTimeout;
    for (;;)
    {
      PacketView packet;
      PacketBuffer::Next next;
      // Packets already buffered are used up before the socket is read again, since the reply may
      // have come in together with an earlier packet. Text messages go to the log, and packets of
      // other types are passed over.
      while ((next = buffer_.next(packet)) == PacketBuffer::Next::PACKET)
      {
        if (packet.type == static_cast<uint8_t>(type))
        {
          // Copied so that the reply does not depend on what later reads do to the buffer.
          return std::vector<uint8_t>(packet.payload, packet.payload + packet.size);
        }
        if (packet.type == static_cast<uint8_t>(PacketType::TEXT_MESSAGE))
        {
          logTextMessage(packet, log_);
        }
      }
      if (next == PacketBuffer::Next::BROKEN)
      {
        fail("sent a packet with a size below 3 while answering " + what);
      }
      const comm::ReadResult read = buffer_.fill(socket_);
      if (read.status == comm::ReadResult::Status::CLOSED || read.status == comm::ReadResult::Status::FAILED)
      {
        fail("closed the RTDE connection instead of answering " + what);
      }
      // Waits only when the read brought nothing; after new bytes the loop goes straight back to
      // look for a packet.
      if (read.status == comm::ReadResult::Status::NOTHING &&
          !socket_.waitReadable(deadline - std::chrono::steady_clock::now()))
      {
        // A wait can also end early because it was interrupted. That gets its own exception, so
        // that a shutdown is not mistaken for a robot that does not answer.
        if (comm::waitsInterrupted())
        {
          throw comm::WaitInterrupted("Interrupted while waiting for the robot at " + robot_ + " to answer " + what);
        }
        fail("did not answer " + what + " within " + std::to_string(kReplyTimeout.count()) + " ms (time-out)");
      }
    }
  }

  const comm::TcpSocket& socket_;
  PacketBuffer& buffer_;
  DeferredLog& log_;
  const std::string robot_;
};

std::vector<uint8_t> versionRequest(const uint16_t version)
{
  std::vector<uint8_t> payload(2);
  comm::writeBigEndian(version, payload.data());
  return payload;
}

/// True when the one-byte answer is 1, false when 0; anything else is malformed.
bool accepted(Exchange& exchange, const std::vector<uint8_t>& reply, const std::string& what)
{
  if (reply.size() != 1 || reply[0] > 1)
  {
    exchange.fail("sent a malformed answer to " + what);
  }
  return reply[0] == 1;
}

void negotiateProtocol(Exchange& exchange)
{
  const std::string what = "the protocol version request";
  if (accepted(exchange, exchange.request(PacketType::PROTOCOL_VERSION, versionRequest(kProtocolVersion), what), what))
  {
    return;
  }
  // Only to tell the user what the robot speaks: the connection is given up either way.
  uint32_t actual = 0;
  // The second request may fail as well, for example when the robot closes the connection after
  // refusing. That error is swallowed and actual stays 0, so the caller still gets the version
  // mismatch as the reason.
  try
  {
    const uint16_t older = kProtocolVersion - 1;
    actual = accepted(exchange, exchange.request(PacketType::PROTOCOL_VERSION, versionRequest(older), what), what) ?
                 older :
                 0;
  }
  catch (const KestrelException&)
  {
  }
  const std::string text = "The robot at " + exchange.robot() + " refused RTDE protocol version " +
                           std::to_string(kProtocolVersion) + "; it speaks " +
                           (actual == 0 ? std::string("neither that nor version 1") : "version " + std::to_string(actual));
  // Thrown even if the robot accepted the older version, with actual naming that version, or 0 if
  // it accepted neither.
  throw VersionMismatch(text, kProtocolVersion, actual);
}

ControllerVersion controllerVersion(Exchange& exchange)
{
  const std::string what = "the controller version request";
  const std::vector<uint8_t> reply = exchange.request(PacketType::CONTROLLER_VERSION, {}, what);
  // Four big-endian 32-bit numbers, 4 * 4 = 16 bytes, unpacked in the order of the result's
  // members.
  if (reply.size() != 16)
  {
    exchange.fail("sent a malformed answer to " + what);
  }
  return { comm::readBigEndian<uint32_t>(&reply[0]), comm::readBigEndian<uint32_t>(&reply[4]),
           comm::readBigEndian<uint32_t>(&reply[8]), comm::readBigEndian<uint32_t>(&reply[12]) };
}

/// The checksum of the calibration reply: after the values, 1 to kMaxCalibrationChecksum printable characters.
std::string calibrationChecksum(Exchange& exchange)
{
  const std::string what = "the calibration request";
  const std::vector<uint8_t> reply = exchange.request(PacketType::CALIBRATION, {}, what);
  const size_t values = kCalibrationValues * sizeof(double);
  // The std::min keeps the start of the range inside a reply that is shorter than the values. The
  // range is then empty and counts as printable, so it is the size test below that turns such a
  // reply down.
  const bool printable = std::all_of(reply.begin() + std::min(values, reply.size()), reply.end(),
                                     [](const uint8_t c) { return c > ' ' && c < 0x7f; });
  if (reply.size() <= values || reply.size() > values + kMaxCalibrationChecksum || !printable)
  {
    exchange.fail("sent a malformed answer to " + what);
  }
  return std::string(reply.begin() + values, reply.end());
}

std::string joined(const std::vector<std::string>& names)
{
  // The names "a" and "b" give "a,b", and an empty list gives an empty text.
  std::string text;
  for (const std::string& name : names)
  {
    text += (text.empty() ? "" : ",") + name;
  }
  return text;
}

/// The recipe id and field types of a set-up reply; KestrelException naming every refused field.
uint8_t parseSetupReply(Exchange& exchange, const std::vector<uint8_t>& reply, const std::vector<std::string>& names,
                        const std::string& kind, std::vector<FieldType>& types)
{
  if (reply.empty())
  {
    exchange.fail("sent an empty answer to the " + kind + " recipe");
  }
  std::vector<std::string> answers;
  // The first byte is the recipe id and the rest a comma-separated list of types, one per
  // requested name in the same order. A byte 1 followed by "DOUBLE,VECTOR6D" means recipe 1 with
  // values of 8 + 48 = 56 bytes.
  std::istringstream list(std::string(reply.begin() + 1, reply.end()));
  for (std::string answer; std::getline(list, answer, ',');)
  {
    answers.push_back(answer);
  }
  std::string refused;
  const auto refuse = [&refused](const std::string& reason) { refused += (refused.empty() ? "" : ", ") + reason; };
  size_t values_size = 0;
  types.resize(names.size());
  // Runs only if there are as many answers as names, because otherwise an answer could not be
  // matched to its field.
  for (size_t i = 0; i < names.size() && answers.size() == names.size(); ++i)
  {
    if (answers[i] == "NOT_FOUND" || answers[i] == "IN_USE")
    {
      refuse("field '" + names[i] + "' is " + answers[i]);
    }
    else if (!parseFieldType(answers[i], types[i]))
    {
      refuse("field '" + names[i] + "' has the unknown type '" + answers[i] + "'");
    }
    else
    {
      values_size += wireSize(types[i]);
    }
  }
  // Refused fields are reported before the recipe id is looked at, since they tell the user which
  // field is at fault while an id of 0 gives no reason.
  if (!refused.empty())
  {
    exchange.fail("refused the " + kind + " recipe: " + refused);
  }
  if (reply[0] == 0)
  {
    exchange.fail("refused the " + kind + " recipe (recipe id 0)");
  }
  if (answers.size() != names.size())
  {
    exchange.fail("answered " + std::to_string(answers.size()) + " types for the " + std::to_string(names.size()) +
                  " fields of the " + kind + " recipe");
  }
  // Rejects a recipe whose data packages, with header and recipe id added, could not fit into one
  // packet.
  if (values_size + kDataPackageOverhead > kMaxPacketSize)
  {
    exchange.fail("declared types that make a " + kind + " package of " +
                  std::to_string(values_size + kDataPackageOverhead) + " bytes, more than one packet holds");
  }
  return reply[0];
}

/// RecipeMismatch naming every field that the caller reads and the output recipe lacks or answers with
/// another type.
void checkRequiredFields(const Exchange& exchange, const Recipes& recipes, const std::vector<FieldType>& types)
{
  std::string mismatches;
  for (const RequiredField& field : recipes.required_outputs)
  {
    const auto found = std::find(recipes.outputs.begin(), recipes.outputs.end(), field.name);
    // types runs parallel to recipes.outputs, so the position of the name finds its type. The word
    // "missing" is no type name and therefore always counts as a mismatch below.
    const std::string answered =
        found == recipes.outputs.end() ? "missing" : fieldTypeName(types[found - recipes.outputs.begin()]);
    if (answered != fieldTypeName(field.type))
    {
      mismatches += std::string(mismatches.empty() ? "" : "; ") + "field '" + field.name + "' expected " +
                    fieldTypeName(field.type) + ", answered " + answered;
    }
  }
  if (!mismatches.empty())
  {
    throw RecipeMismatch("The robot at " + exchange.robot() +
                         " does not deliver the output fields as they are read: " + mismatches);
  }
}

std::vector<uint8_t> textPayload(const std::string& text)
{
  return std::vector<uint8_t>(text.begin(), text.end());
}
}  // namespace

SetupResult runHandshake(const comm::TcpSocket& socket, PacketBuffer& buffer, const Recipes& recipes,
                         DeferredLog& log)
{
  Exchange exchange(socket, buffer, log);
  SetupResult result;
  negotiateProtocol(exchange);
  result.controller_version = controllerVersion(exchange);
  result.calibration_checksum = calibrationChecksum(exchange);

  // The output request starts with the wanted frequency as an 8-byte double, followed by the
  // names. The input request further down carries names alone.
  std::vector<uint8_t> outputs(sizeof(double));
  comm::writeBigEndian(static_cast<double>(kOutputFrequency), outputs.data());
  const std::vector<uint8_t> names = textPayload(joined(recipes.outputs));
  outputs.insert(outputs.end(), names.begin(), names.end());
  result.output_recipe_id =
      parseSetupReply(exchange, exchange.request(PacketType::SETUP_OUTPUTS, outputs, "the output recipe"),
                      recipes.outputs, "output", result.output_types);
  // Needs the types just parsed, and ends the handshake before the input recipe is requested if
  // the caller could not read the samples as declared.
  checkRequiredFields(exchange, recipes, result.output_types);
  result.input_recipe_id = parseSetupReply(
      exchange, exchange.request(PacketType::SETUP_INPUTS, textPayload(joined(recipes.inputs)), "the input recipe"),
      recipes.inputs, "input", result.input_types);

  // Comes last so that the stream starts only when both recipes are accepted and their types
  // known.
  const std::string what = "the request to start the output stream";
  if (!accepted(exchange, exchange.request(PacketType::START, {}, what), what))
  {
    exchange.fail("refused to start the output stream");
  }
  return result;
}
}  // namespace rtde_interface
}  // namespace kestrel_driver
