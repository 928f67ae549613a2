/*
 * Drives a robot's RTDE interface from the client's side over one TCP socket, with big-endian
 * packets of a two-byte length, a type byte and a payload. A session runs in order: connect,
 * negotiate a version, set up outputs, start, then read samples. The output recipe from the set-up
 * reply is kept in the client, because a data package carries only an id and bare values and
 * nextSample needs the names and types to decode it. Input recipes stay with the caller, who hands
 * them back to sendInputs.
 */
#include "rtde_client.h"

#include <kestrel_robot_sim/launcher/socket_io.h>

#include <unistd.h>

#include <cstring>

namespace probe
{
using namespace kestrel_robot_sim::launcher;

namespace
{
// Splits at each comma and keeps empty parts: "a,,b" gives three names, and empty text gives one
// empty name, not none.
std::vector<std::string> splitNames(const std::string& text)
{
  std::vector<std::string> names;
  size_t start = 0;
  for (size_t comma = text.find(','); comma != std::string::npos; comma = text.find(',', start))
  {
    names.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  names.push_back(text.substr(start));
  return names;
}

std::string joinNames(const std::vector<std::string>& names)
{
  std::string text;
  for (const auto& name : names)
  {
    text += (text.empty() ? "" : ",") + name;
  }
  return text;
}

uint64_t readBig(const uint8_t* p, size_t size)
{
  uint64_t v = 0;
  for (size_t i = 0; i < size; ++i)
  {
    // Earlier bytes move up as later ones arrive: 01 F4 becomes 0x01, then 0x01F4, which is 500.
    v = (v << 8) | p[i];
  }
  return v;
}

/// One value of the type at p as a double.
double decodeOne(const std::string& type, const uint8_t* p)
{
  if (type == "DOUBLE" || type == "VECTOR6D" || type == "VECTOR3D")
  {
    const uint64_t bits = readBig(p, 8);
    double d = 0.0;
    // Copies the bit pattern; an assignment would convert the integer's numeric value instead.
    std::memcpy(&d, &bits, 8);
    return d;
  }
  if (type == "INT32" || type == "VECTOR6INT32")
  {
    // The narrowing restores the sign: FF FF FF FF reads as 4294967295 and becomes -1.
    return static_cast<int32_t>(readBig(p, 4));
  }
  return static_cast<double>(readBig(p, type == "UINT64" ? 8 : type == "UINT8" || type == "BOOL" ? 1 : 4));
}

size_t elementCount(const std::string& type)
{
  // A match at position 0 is a prefix test, so VECTOR6D, VECTOR6INT32 and VECTOR6UINT32 all give
  // 6. The result is never 0, so nextSample can divide by it.
  return type.rfind("VECTOR6", 0) == 0 ? 6 : type == "VECTOR3D" ? 3 : 1;
}
}  // namespace

size_t typeSize(const std::string& type)
{
  static const std::map<std::string, size_t> sizes = {
    { "BOOL", 1 },    { "UINT8", 1 },     { "UINT32", 4 },       { "UINT64", 8 },          { "INT32", 4 },
    { "DOUBLE", 8 },  { "VECTOR3D", 24 }, { "VECTOR6D", 48 },    { "VECTOR6INT32", 24 },   { "VECTOR6UINT32", 24 },
  };
  const auto it = sizes.find(type);
  return it == sizes.end() ? 0 : it->second;
}

Bytes& Bytes::big(uint64_t v, size_t size)
{
  for (size_t i = size; i > 0; --i)
  {
    // Highest byte first: 500 in two bytes is shifted by 8 for 01, then by 0 for F4. Bits above
    // size bytes are dropped.
    data_.push_back(static_cast<uint8_t>(v >> (8 * (i - 1))));
  }
  return *this;
}

Bytes& Bytes::u8(uint8_t v)
{
  return big(v, 1);
}
Bytes& Bytes::u16(uint16_t v)
{
  return big(v, 2);
}
Bytes& Bytes::u32(uint32_t v)
{
  return big(v, 4);
}
Bytes& Bytes::i32(int32_t v)
{
  return big(static_cast<uint32_t>(v), 4);
}
Bytes& Bytes::f64(double v)
{
  uint64_t bits = 0;
  std::memcpy(&bits, &v, 8);
  return big(bits, 8);
}
Bytes& Bytes::text(const std::string& v)
{
  data_.insert(data_.end(), v.begin(), v.end());
  return *this;
}

RTDEClient::~RTDEClient()
{
  close();
}

bool RTDEClient::connect(const std::string& address, uint16_t port, int timeout_ms)
{
  fd_ = connectTcp(address, port, timeout_ms);
  return fd_ >= 0;
}

void RTDEClient::close()
{
  if (fd_ >= 0)
  {
    ::close(fd_);
    // Marks the socket as closed, so the destructor after an explicit close does not close a
    // descriptor number that may have been reused.
    fd_ = -1;
  }
}

bool RTDEClient::send(uint8_t type, const std::vector<uint8_t>& payload)
{
  Bytes packet;
  // The length counts its own two bytes and the type: a 2-byte payload is sent as 5. Sixteen bits
  // leave room for at most 65532 payload bytes.
  packet.u16(static_cast<uint16_t>(payload.size() + 3)).u8(type);
  std::vector<uint8_t> bytes = packet.data();
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return sendRaw(bytes);
}

bool RTDEClient::sendRaw(const std::vector<uint8_t>& bytes)
{
  return writeAll(fd_, bytes.data(), bytes.size());
}

std::optional<Packet> RTDEClient::receive(int timeout_ms)
{
  uint8_t header[3];
  if (!readExact(fd_, header, 3, timeout_ms))
  {
    return std::nullopt;
  }
  const size_t size = (static_cast<size_t>(header[0]) << 8) | header[1];
  // The check keeps size - 3 from wrapping round to a huge unsigned number.
  Packet packet{ size, header[2], std::vector<uint8_t>(size < 3 ? 0 : size - 3) };
  if (size < 3 || !readExact(fd_, packet.payload.data(), packet.payload.size(), timeout_ms))
  {
    // A length below 3 cannot cover the header itself; such a packet is returned with an empty
    // payload, so the caller can tell it from a failed read.
    return size < 3 ? std::optional<Packet>(packet) : std::nullopt;
  }
  return packet;
}

std::optional<Packet> RTDEClient::receiveType(uint8_t type, int timeout_ms)
{
  const double deadline = nowMs() + timeout_ms;
  while (nowMs() < deadline)
  {
    // The cast cuts fractions, so with 0.4 ms left the wait would be 0; adding 1 keeps it
    // positive.
    auto packet = receive(static_cast<int>(deadline - nowMs()) + 1);
    // An empty result ends the wait at once, not only at the deadline.
    if (!packet || packet->type == type)
    {
      return packet;
    }
  }
  return std::nullopt;
}

bool RTDEClient::negotiate(uint16_t version)
{
  send('V', Bytes().u16(version).data());
  const auto reply = receiveType('V');
  return reply && reply->payload.size() == 1 && reply->payload[0] == 1;
}

// The reply holds the recipe id in its first byte and then the comma-separated types. Without a
// usable reply the id stays 0, which stream takes as failure.
Recipe RTDEClient::setup(uint8_t type, const Bytes& payload, const std::vector<std::string>& names)
{
  send(type, payload.data());
  Recipe recipe;
  recipe.names = names;
  const auto reply = receiveType(type);
  if (reply && !reply->payload.empty())
  {
    recipe.id = reply->payload[0];
    const std::string types(reply->payload.begin() + 1, reply->payload.end());
    // Empty text is caught here because splitNames would turn it into one empty type.
    recipe.types = types.empty() ? std::vector<std::string>() : splitNames(types);
  }
  return recipe;
}

Recipe RTDEClient::setupOutputs(double frequency, const std::vector<std::string>& names)
{
  output_ = setup('O', Bytes().f64(frequency).text(joinNames(names)), names);
  return output_;
}

Recipe RTDEClient::setupInputs(const std::vector<std::string>& names)
{
  return setup('I', Bytes().text(joinNames(names)), names);
}

bool RTDEClient::start()
{
  send('S', {});
  const auto reply = receiveType('S');
  return reply && reply->payload.size() == 1 && reply->payload[0] == 1;
}

bool RTDEClient::stream(const std::vector<std::string>& names, double frequency)
{
  // Each step runs only if the one before it succeeded.
  return negotiate() && setupOutputs(frequency, names).id != 0 && start();
}

std::optional<Values> RTDEClient::nextSample(int timeout_ms)
{
  const auto packet = receiveType('U', timeout_ms);
  // A package with another recipe's id is consumed and reported as empty, since output_ could not
  // decode it.
  if (!packet || packet->payload.empty() || packet->payload[0] != output_.id)
  {
    return std::nullopt;
  }
  Values values;
  size_t offset = 1;
  for (size_t i = 0; i < output_.names.size() && i < output_.types.size(); ++i)
  {
    const std::string& type = output_.types[i];
    // Width of a single number: VECTOR6D gives 48 / 6 = 8 bytes, VECTOR6INT32 24 / 6 = 4.
    const size_t element = typeSize(type) / elementCount(type);
    auto& field = values[output_.names[i]];
    for (size_t k = 0; k < elementCount(type) && offset + element <= packet->payload.size(); ++k)
    {
      field.push_back(decodeOne(type, packet->payload.data() + offset));
      offset += element;
    }
  }
  // Leftover bytes mean that package and recipe disagree, so the whole sample is dropped.
  return offset == packet->payload.size() ? std::optional<Values>(values) : std::nullopt;
}

bool RTDEClient::sendInputs(const Recipe& recipe, const std::map<std::string, double>& values)
{
  Bytes payload;
  payload.u8(recipe.id);
  // Fields go out in recipe order, not in the map's alphabetical order, because the package
  // carries no names.
  for (size_t i = 0; i < recipe.names.size() && i < recipe.types.size(); ++i)
  {
    const auto it = values.find(recipe.names[i]);
    const double v = it == values.end() ? 0.0 : it->second;
    const std::string& type = recipe.types[i];
    if (type == "DOUBLE")
    {
      payload.f64(v);
    }
    else if (type == "UINT32")
    {
      payload.u32(static_cast<uint32_t>(v));
    }
    else
    {
      payload.u8(static_cast<uint8_t>(v));
    }
  }
  return send('U', payload.data());
}
}  // namespace probe
