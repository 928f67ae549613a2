/*
 * Holds one connection to the robot from the handshake until it is lost. The constructor connects,
 * agrees on the recipes and sizes the parser and packages by the result. read() then takes in what
 * has arrived, logs text messages and keeps the raw bytes of the newest valid sample, which
 * takeSample() decodes on demand. Inputs go the other way through inputPackage() and sendInputs().
 * A lost session is not repaired here; its owner has to build a new one.
 */
#include <kestrel_rtde_driver/rtde/packet_type.h>
#include <kestrel_rtde_driver/rtde/rtde_session.h>
#include <kestrel_rtde_driver/rtde/text_message.h>

#include <cstring>

namespace kestrel_driver
{
namespace rtde_interface
{
namespace
{
constexpr std::chrono::milliseconds kConnectTimeout{ 2000 };
/// Bytes read in one read() at most, so that a flooding robot cannot keep the reading thread in there.
constexpr size_t kMaxReadPerCall = 1 << 20;
}  // namespace

// Each initialiser needs the ones before it: the handshake uses the socket and buffer, and the
// parser and input package use the types that the handshake returned.
RTDESession::RTDESession(const comm::SocketAddress& robot, const Recipes& recipes, DeferredLog& log)
  : log_(log)
  , socket_(comm::TcpSocket::connect(robot, kConnectTimeout))
  , buffer_()
  , setup_(runHandshake(socket_, buffer_, recipes, log))
  , parser_(recipes.outputs, setup_.output_types)
  , input_package_(setup_.input_recipe_id, recipes.inputs, setup_.input_types)
  , newest_sample_(parser_.valuesSize())
{
}

RTDESession::ReadOutcome RTDESession::read()
{
  ReadOutcome outcome{ 0, false, false };
  size_t total = 0;
  for (bool drained = false;;)
  {
    PacketView packet;
    PacketBuffer::Next next;
    // Parsing comes before the first fill, because the handshake or an earlier read may have left
    // packets in the buffer.
    while ((next = buffer_.next(packet)) == PacketBuffer::Next::PACKET)
    {
      if (packet.type == static_cast<uint8_t>(PacketType::DATA_PACKAGE))
      {
        // A later sample overwrites an earlier one, so the count can be 3 while one sample is
        // kept.
        outcome.samples += keepSample(packet) ? 1 : 0;
      }
      else if (packet.type == static_cast<uint8_t>(PacketType::TEXT_MESSAGE))
      {
        logTextMessage(packet, log_);
      }
    }
    if (next == PacketBuffer::Next::BROKEN)
    {
      log_.push(DeferredLog::Level::ERROR, "RTDE stream lost its framing (a packet size below 3)");
      outcome.lost = true;
      return outcome;
    }
    // Once the socket is known to be empty, or the cap is reached, the packets of the last fill
    // are parsed and the loop ends without another system call.
    if (drained)
    {
      return outcome;
    }
    const comm::ReadResult result = buffer_.fill(socket_);
    switch (result.status)
    {
      case comm::ReadResult::Status::DATA:
        outcome.any_bytes = true;
        total += result.size;
        drained = result.drained || total >= kMaxReadPerCall;
        break;
      case comm::ReadResult::Status::NOTHING:
        // No data is not a loss; the outcome still carries the samples found so far.
        return outcome;
      case comm::ReadResult::Status::CLOSED:
        log_.push(DeferredLog::Level::ERROR, "The robot closed the RTDE connection");
        outcome.lost = true;
        return outcome;
      case comm::ReadResult::Status::FAILED:
        log_.push(DeferredLog::Level::ERROR, "RTDE connection failed: %s", std::strerror(result.error));
        outcome.lost = true;
        return outcome;
    }
  }
}

bool RTDESession::keepSample(const PacketView& packet)
{
  // The first payload byte is the recipe id, so the size is tested before it is read.
  if (packet.size == 0 || packet.payload[0] != setup_.output_recipe_id)
  {
    log_.push(DeferredLog::Level::WARN, "Dropped a data package of another recipe than the output recipe %u",
              static_cast<unsigned>(setup_.output_recipe_id));
    return false;
  }
  // The copy below takes a fixed number of bytes, so the size must match exactly: a recipe with 8
  // bytes of values needs a payload of 9.
  if (packet.size - 1 != newest_sample_.size())
  {
    log_.push(DeferredLog::Level::WARN, "Dropped a data package with %zu bytes of values; the output recipe has %zu",
              packet.size - 1, newest_sample_.size());
    return false;
  }
  std::memcpy(newest_sample_.data(), packet.payload + 1, newest_sample_.size());
  return true;
}

void RTDESession::takeSample(DataPackage& package) const
{
  // Decoding here and not in read() means that samples overtaken within a burst cost no more than
  // a copy. The bytes are a real sample once a read() has reported one.
  parser_.parse(newest_sample_.data(), package);
}

bool RTDESession::waitReadable(const std::chrono::nanoseconds timeout)
{
  // Bytes that read() left in the socket would end the wait at once.
  buffer_.release(socket_);
  return socket_.waitReadable(timeout);
}

bool RTDESession::sendInputs(const InputPackage& package, const std::chrono::microseconds timeout) const
{
  if (socket_.sendAll(package.data(), package.size(), timeout) == package.size())
  {
    return true;
  }
  // After a partial send the robot would take the next package for the rest of this one, so the
  // connection is given up.
  socket_.shutdown();
  return false;
}

InputPackage& RTDESession::inputPackage()
{
  return input_package_;
}

const ControllerVersion& RTDESession::controllerVersion() const
{
  return setup_.controller_version;
}

const std::string& RTDESession::calibrationChecksum() const
{
  return setup_.calibration_checksum;
}

const comm::TcpSocket& RTDESession::socket() const
{
  return socket_;
}
}  // namespace rtde_interface
}  // namespace kestrel_driver
