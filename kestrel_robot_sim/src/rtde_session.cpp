/*
 * Handles one client of the RTDE protocol. onEvent() cuts the received bytes into packets and
 * handlePacket() answers them; a client first sets up recipes, which fix the fields and their
 * order, then starts the stream or sends input packages. sendSample() writes the fields of the
 * output recipe while streaming_ is set. Samples may be dropped when the client is slow, but a
 * reply that cannot be sent closes the connection.
 */
#include <kestrel_robot_sim/calibration.h>
#include <kestrel_robot_sim/log.h>
#include <kestrel_robot_sim/options.h>
#include <kestrel_robot_sim/packet_type.h>
#include <kestrel_robot_sim/pacer.h>
#include <kestrel_robot_sim/rtde_session.h>
#include <kestrel_robot_sim/text.h>
#include <kestrel_robot_sim/wire.h>

#include <poll.h>

#include <algorithm>
#include <cmath>

namespace kestrel_robot_sim
{
namespace
{
constexpr size_t kMaxPacket = 65535;
constexpr size_t kHeaderSize = 3;
constexpr size_t kMaxOutput = 1 << 20;
constexpr uint64_t kLoggedProblems = 10;
constexpr uint16_t kProtocolVersion = 2;
constexpr uint8_t kTextInfo = 3;

using namespace packet_type;

/// A whole packet: header and payload.
std::vector<uint8_t> packet(uint8_t type, const std::vector<uint8_t>& payload)
{
  std::vector<uint8_t> bytes;
  WireWriter out(bytes);
  // The size on the wire includes the header: a payload of 4 bytes is announced as 7. The payload
  // must stay within 65532 bytes to fit the 16 bits.
  out.put(static_cast<uint16_t>(payload.size() + kHeaderSize));
  out.put(type);
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

std::string join(const std::vector<std::string>& parts)
{
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i)
  {
    text += (i == 0 ? "" : ",") + parts[i];
  }
  return text;
}

/// The recipe reply: id, then the type names.
std::vector<uint8_t> recipeReply(uint8_t id, const std::vector<std::string>& types)
{
  std::vector<uint8_t> payload;
  WireWriter out(payload);
  out.put(id);
  out.putText(join(types));
  return payload;
}
}  // namespace

// Returns false for an unknown name and then leaves garbage unchanged.
bool parseGarbage(std::string_view name, Garbage& garbage)
{
  const std::pair<const char*, Garbage> names[] = {
    { "unknown_type", Garbage::UNKNOWN_TYPE }, { "short_data", Garbage::SHORT_DATA },
    { "long_data", Garbage::LONG_DATA },       { "bad_text", Garbage::BAD_TEXT },
    { "framing", Garbage::FRAMING },           { "all", Garbage::ALL },
  };
  for (const auto& entry : names)
  {
    if (name == entry.first)
    {
      garbage = entry.second;
      return true;
    }
  }
  return false;
}

RTDESession::RTDESession(int fd, std::string peer, RTDEContext& context)
  : connection_(fd, std::move(peer), kMaxOutput), context_(context)
{
  // setupOutputs() refuses recipes beyond this size, so sendSample() can refill the buffer without
  // allocating.
  packet_.reserve(kMaxPacket);
  const auto& v = context.version;
  sendText("Kestrel simulated robot, controller " + std::to_string(v[0]) + "." + std::to_string(v[1]) + "." +
               std::to_string(v[2]),
           "kestrel_robot_sim", kTextInfo);
}

void RTDESession::onEvent(short revents)
{
  if (revents & POLLOUT)
  {
    connection_.flush();
  }
  // Hang-up and error also lead to a read, because it is the read that meets the end of the
  // stream.
  if (revents & (POLLIN | POLLHUP | POLLERR))
  {
    connection_.receive(2 * (kMaxPacket + 1));
  }
  std::string& in = connection_.input();
  size_t offset = 0;
  while (in.size() - offset >= kHeaderSize)
  {
    const auto* bytes = reinterpret_cast<const uint8_t*>(in.data() + offset);
    // The size is big-endian and counts the header: bytes 0, 5 announce a payload of 2.
    const size_t size = (static_cast<size_t>(bytes[0]) << 8) | bytes[1];
    // A size of 0 would leave offset in place and loop for ever, and after a wrong size the start
    // of the next packet is unknown, so the connection is closed.
    if (size < kHeaderSize)
    {
      connection_.close("packet size " + std::to_string(size) + " breaks the framing");
      break;
    }
    // The rest of this packet has yet to arrive; its beginning stays in the buffer for the next
    // event.
    if (in.size() - offset < size)
    {
      break;
    }
    handlePacket(bytes[2], bytes + kHeaderSize, size - kHeaderSize);
    offset += size;
  }
  // Erased once after the loop, as bytes points into this buffer while packets are handled.
  in.erase(0, offset);
}

void RTDESession::handlePacket(uint8_t type, const uint8_t* payload, size_t size)
{
  WireReader in(payload, size);
  uint16_t version = 0;
  const bool empty = size == 0;
  switch (type)
  {
    case VERSION:
    {
      const bool readable = size == 2 && in.get(version);
      if (!readable)
      {
        problem("version request of " + std::to_string(size) + " bytes refused");
      }
      else
      {
        logLine("rtde %s: protocol version %u %s", connection_.peer().c_str(), version,
                version == kProtocolVersion ? "accepted" : "refused");
      }
      return replyAccepted(VERSION, readable && version == kProtocolVersion);
    }
    case CONTROLLER_VERSION:
    {
      if (!empty)
      {
        problem("controller version request with a payload; answered anyway");
      }
      std::vector<uint8_t> reply_payload;
      WireWriter out(reply_payload);
      out.put(context_.version);
      out.put(static_cast<uint32_t>(0));
      return reply(CONTROLLER_VERSION, reply_payload);
    }
    case CALIBRATION:
    {
      if (!empty)
      {
        problem("calibration request with a payload; answered anyway");
      }
      const Calibration& calibration = context_.robot.calibration();
      std::vector<uint8_t> reply_payload;
      WireWriter out(reply_payload);
      for (const CalibratedJoint& joint : calibration)
      {
        out.put(joint.d);
        out.put(joint.a);
        out.put(joint.alpha);
        out.put(joint.theta_offset);
      }
      out.putText(calibrationChecksum(calibration));
      return reply(CALIBRATION, reply_payload);
    }
    case SETUP_OUTPUTS:
      return setupOutputs(payload, size);
    case SETUP_INPUTS:
      return setupInputs(payload, size);
    case START:
      // A start with a payload is refused even with a recipe in place, and a refusal also ends a
      // stream that is already running.
      streaming_ = empty && output_.has_value();
      logLine("rtde %s: start %s", connection_.peer().c_str(), streaming_ ? "accepted" : "refused (no output recipe)");
      return replyAccepted(START, streaming_);
    case PAUSE:
      // A refused pause leaves the stream as it was.
      streaming_ = streaming_ && !empty;
      logLine("rtde %s: pause %s", connection_.peer().c_str(), empty ? "accepted" : "refused (payload)");
      return replyAccepted(PAUSE, empty);
    case DATA:
      return applyInputs(payload, size);
    default:
      problem("packet of type " + std::to_string(type) + " skipped");
  }
}

// Replaces the session's single output recipe. A refused set-up also discards the previous recipe
// and stops the stream, while an accepted one leaves streaming_ as it is, so a running stream goes
// on with the new fields.
void RTDESession::setupOutputs(const uint8_t* payload, size_t size)
{
  WireReader in(payload, size);
  double frequency = 0.0;
  if (!in.get(frequency))
  {
    problem("output set-up without frequency refused");
    output_.reset();
    streaming_ = false;
    reply(SETUP_OUTPUTS, recipeReply(0, {}));
    return;
  }
  OutputRecipe recipe{ 0, {}, 0 };
  std::vector<std::string> types;
  for (const std::string_view name : split(in.rest(), ','))
  {
    const OutputField* field = findOutputField(name);
    types.push_back(field ? typeName(field->type) : "NOT_FOUND");
    // An unknown name is stored as nullptr, so the loop goes on and the reply shows a type or
    // NOT_FOUND for each requested name.
    recipe.fields.push_back(field);
    recipe.size += field ? wireSize(field->type) : 0;
  }
  const bool known = std::find(recipe.fields.begin(), recipe.fields.end(), nullptr) == recipe.fields.end();
  const bool rate_ok = std::isfinite(frequency) && frequency > 0.0 && frequency <= kMaxRate;
  // The extra byte is the recipe id: the fields may take up to 65531 bytes, as 65531 + 3 + 1 =
  // 65535.
  const bool fits = recipe.size + kHeaderSize + 1 <= kMaxPacket;
  if (!known || !rate_ok || !fits)
  {
    logLine("rtde %s: output set-up refused: %s", connection_.peer().c_str(),
            !known ? "unknown field" : !rate_ok ? "frequency outside 0 to 20000 Hz" : "sample too large");
    output_.reset();
    streaming_ = false;
    // A bad frequency is answered with an empty type list; in the other cases the list shows what
    // was found.
    reply(SETUP_OUTPUTS, recipeReply(0, rate_ok ? types : std::vector<std::string>()));
    return;
  }
  recipe.id = nextRecipeId();
  output_ = recipe;
  // The robot has one rate for its sessions, so the latest set-up changes it for the others too,
  // unless force_rate fixes it.
  const double rate = context_.force_rate > 0.0 ? context_.force_rate : frequency;
  if (rate != context_.robot.rate())
  {
    context_.robot.setRate(rate);
  }
  logLine("rtde %s: output recipe %u: %zu fields, %g Hz requested, streaming at %g Hz", connection_.peer().c_str(),
          recipe.id, recipe.fields.size(), frequency, rate);
  reply(SETUP_OUTPUTS, recipeReply(recipe.id, types));
}

// Accepted recipes add up, so a client may use several at once. A single unknown or taken field
// refuses the whole set-up with id 0.
void RTDESession::setupInputs(const uint8_t* payload, size_t size)
{
  InputRecipe recipe{ {}, 0 };
  std::vector<std::string> types;
  bool usable = true;
  for (const std::string_view name : split(WireReader(payload, size).rest(), ','))
  {
    const InputField* field = findInputField(name);
    // The session names itself as the asker and is left out of the search, so it may use a field
    // again in another of its own recipes.
    const bool taken = field && context_.input_in_use(name, this);
    types.push_back(!field ? "NOT_FOUND" : taken ? "IN_USE" : typeName(field->type));
    usable = usable && field && !taken;
    recipe.fields.push_back(field);
    recipe.size += field ? wireSize(field->type) : 0;
  }
  const uint8_t id = usable ? nextRecipeId() : 0;
  if (usable)
  {
    // Once the ids have wrapped around, a new recipe replaces the old one with the same id.
    inputs_[id] = recipe;
  }
  logLine("rtde %s: input set-up %s: %zu fields", connection_.peer().c_str(),
          usable ? ("recipe " + std::to_string(id)).c_str() : "refused", recipe.fields.size());
  reply(SETUP_INPUTS, recipeReply(id, types));
}

void RTDESession::applyInputs(const uint8_t* payload, size_t size)
{
  // The size is tested first because an empty package has no id byte to read.
  const auto recipe = size == 0 ? inputs_.end() : inputs_.find(payload[0]);
  if (recipe == inputs_.end())
  {
    problem("input package for no input recipe dropped");
    return;
  }
  // The length must match the recipe exactly, so the reads below find the bytes of each field.
  if (size - 1 != recipe->second.size)
  {
    problem("input package of " + std::to_string(size - 1) + " bytes for a recipe of " +
            std::to_string(recipe->second.size) + " dropped");
    return;
  }
  WireReader in(payload + 1, size - 1);
  InputPackage package;
  for (const InputField* field : recipe->second.fields)
  {
    field->read(in, package);
  }
  // The client gets no answer to an input package; a refusal appears only in the log.
  const std::string refusals = context_.robot.applyInput(package);
  if (!refusals.empty())
  {
    problem("input refused: " + refusals);
  }
}

bool RTDESession::sendSample(const Sample& sample, int64_t* const written_at)
{
  // streaming_ is set only with a recipe present and is cleared together with it, so output_ can
  // be used below without a check.
  if (!streaming_)
  {
    return false;
  }
  packet_.clear();
  WireWriter out(packet_);
  out.put(static_cast<uint16_t>(output_->size + kHeaderSize + 1));
  out.put(static_cast<uint8_t>(DATA));
  out.put(output_->id);
  for (const OutputField* field : output_->fields)
  {
    field->write(sample, out);
  }
  // Taken before the send, so the time does not include the write itself. It is set even if the
  // sample is then dropped.
  if (written_at != nullptr)
  {
    *written_at = monotonicNs();
  }
  // A sample that cannot go out now is dropped instead of queued, so a slow client does not fall
  // further and further behind.
  if (connection_.sendIfIdle(packet_.data(), packet_.size()))
  {
    return true;
  }
  if (dropped_samples_++ == 0)
  {
    logLine("rtde %s: the client does not keep up; samples are dropped", connection_.peer().c_str());
  }
  return false;
}

// Recipes stay in inputs_ until their id is reused, so a field remains claimed after its last
// package.
bool RTDESession::writesInput(std::string_view field) const
{
  for (const auto& recipe : inputs_)
  {
    for (const InputField* f : recipe.second.fields)
    {
      if (f->name == field)
      {
        return true;
      }
    }
  }
  return false;
}

void RTDESession::sendGarbage(Garbage garbage)
{
  const bool all = garbage == Garbage::ALL;
  const size_t data_size = output_ ? output_->size : 0;
  const uint8_t id = output_ ? output_->id : 0;
  std::vector<uint8_t> payload;
  if (all || garbage == Garbage::UNKNOWN_TYPE)
  {
    reply('Z', { 0xDE, 0xAD, 0xBE, 0xEF });
  }
  if (all || garbage == Garbage::SHORT_DATA)
  {
    // One byte less than a correct payload, which is the id plus data_size. For a recipe of 48
    // bytes the correct length is 49, this one is 48 and the long variant 50. The minimum of 1
    // leaves room for the id when there is no recipe.
    payload.assign(std::max<size_t>(1, data_size), 0);
    payload[0] = id;
    reply(DATA, payload);
  }
  if (all || garbage == Garbage::LONG_DATA)
  {
    payload.assign(data_size + 2, 0);
    payload[0] = id;
    reply(DATA, payload);
  }
  if (all || garbage == Garbage::BAD_TEXT)
  {
    // The leading length byte announces 200 characters, but only 3 follow.
    reply(TEXT, { 200, 'b', 'a', 'd' });
  }
  if (all || garbage == Garbage::FRAMING)
  {
    // Announces a size of 2, less than the header itself. Comes last because the connection is
    // closed afterwards.
    const uint8_t broken[] = { 0, 2, DATA };
    connection_.send(broken, sizeof(broken));
    connection_.close("framing broken on purpose");
  }
}

// Unlike a sample, a reply must not go missing, as the client waits for it; a failed send
// therefore ends the connection.
void RTDESession::reply(uint8_t type, const std::vector<uint8_t>& payload)
{
  const std::vector<uint8_t> bytes = packet(type, payload);
  if (!connection_.send(bytes.data(), bytes.size()))
  {
    connection_.close("the client does not read its replies");
  }
}

void RTDESession::replyAccepted(uint8_t type, bool accepted)
{
  reply(type, { static_cast<uint8_t>(accepted ? 1 : 0) });
}

// Each length goes out as a single byte, so message and source must not exceed 255 bytes.
void RTDESession::sendText(const std::string& message, const std::string& source, uint8_t level)
{
  std::vector<uint8_t> payload;
  WireWriter out(payload);
  out.put(static_cast<uint8_t>(message.size()));
  out.putText(message);
  out.put(static_cast<uint8_t>(source.size()));
  out.putText(source);
  out.put(level);
  reply(TEXT, payload);
}

uint8_t RTDESession::nextRecipeId()
{
  // Ids run from 1 to 255 and then start again; 0 marks a refused set-up.
  last_recipe_id_ = last_recipe_id_ == 255 ? 1 : static_cast<uint8_t>(last_recipe_id_ + 1);
  return last_recipe_id_;
}

void RTDESession::problem(const std::string& text)
{
  // The tenth problem is logged with the closing remark; later ones are only counted, so a faulty
  // client cannot flood the log.
  if (++problems_ <= kLoggedProblems)
  {
    logLine("rtde %s: %s%s", connection_.peer().c_str(), text.c_str(),
            problems_ == kLoggedProblems ? " (further problems of this client are not logged)" : "");
  }
}
}  // namespace kestrel_robot_sim
