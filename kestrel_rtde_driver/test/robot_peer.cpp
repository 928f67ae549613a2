/*
 * Plays the robot's side of the RTDE and script connections for the driver's tests. One thread
 * polls both listeners, the accepted connections and a wake descriptor, cuts the received bytes
 * into packets and answers them as the given behaviour says. Recipes, inputs and finished scripts
 * are recorded under one mutex, and a condition variable wakes the tests that wait for them.
 * Samples take their layout from the last output recipe, so the driver must have set one up before
 * a test sends any. The remaining functions build packets, read command frames and start a driver
 * against such a peer.
 */
#include "robot_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace kestrel_driver
{
namespace test_peer
{
namespace
{
constexpr uint16_t kRTDEPort = 41010;
constexpr uint16_t kScriptPort = 41011;

// The protocol test compares this table with the document's inputs and outputs together, so an
// entry changes in both places or in neither.
const std::map<std::string, std::string> kFieldTypes{
  { "timestamp", "DOUBLE" },
  { "actual_q", "VECTOR6D" },
  { "actual_qd", "VECTOR6D" },
  { "target_q", "VECTOR6D" },
  { "actual_TCP_pose", "VECTOR6D" },
  { "actual_TCP_force", "VECTOR6D" },
  { "target_speed_fraction", "DOUBLE" },
  { "speed_scaling", "DOUBLE" },
  { "runtime_state", "UINT32" },
  { "robot_mode", "INT32" },
  { "safety_mode", "INT32" },
  { "actual_digital_input_bits", "UINT64" },
  { "actual_digital_output_bits", "UINT64" },
  { "standard_analog_input0", "DOUBLE" },
  { "standard_analog_input1", "DOUBLE" },
  { "standard_analog_output0", "DOUBLE" },
  { "standard_analog_output1", "DOUBLE" },
  { "analog_io_types", "UINT32" },
  { "tool_mode", "UINT32" },
  { "tool_analog_input0", "DOUBLE" },
  { "tool_analog_input1", "DOUBLE" },
  { "tool_analog_input_types", "UINT32" },
  { "tool_output_voltage", "INT32" },
  { "tool_output_current", "DOUBLE" },
  { "tool_temperature", "DOUBLE" },
  { "speed_slider_mask", "UINT32" },
  { "speed_slider_fraction", "DOUBLE" },
  { "standard_digital_output_mask", "UINT8" },
  { "standard_digital_output", "UINT8" },
  { "configurable_digital_output_mask", "UINT8" },
  { "configurable_digital_output", "UINT8" },
  { "tool_digital_output_mask", "UINT8" },
  { "tool_digital_output", "UINT8" },
  { "standard_analog_output_mask", "UINT8" },
  { "standard_analog_output_type", "UINT8" },
  { "standard_analog_output_0", "DOUBLE" },
  { "standard_analog_output_1", "DOUBLE" },
};

// Appends the lowest bytes of the value, highest of them first: 0x1234 in 2 bytes becomes 12 34.
// Anything above the given width is dropped.
void put(std::vector<uint8_t>& out, const uint64_t value, const size_t bytes)
{
  for (size_t i = bytes; i > 0; --i)
  {
    out.push_back(static_cast<uint8_t>(value >> (8 * (i - 1))));
  }
}

void putDouble(std::vector<uint8_t>& out, const double value)
{
  uint64_t bits;
  // Copies the bit pattern, since a cast would convert the number and lose its fraction.
  std::memcpy(&bits, &value, sizeof(bits));
  put(out, bits, 8);
}

// The reverse of put, for up to 8 bytes: 12 34 gives 0x1234. The caller makes sure that the bytes
// are there.
uint64_t get(const uint8_t* in, const size_t bytes)
{
  uint64_t value = 0;
  for (size_t i = 0; i < bytes; ++i)
  {
    value = (value << 8) | in[i];
  }
  return value;
}

// Empty text gives an empty list, and a comma at the end adds no part: "a,b," gives a and b, while
// "a,,b" keeps the empty part in the middle.
std::vector<std::string> split(const std::string& text)
{
  std::vector<std::string> parts;
  std::istringstream list(text);
  for (std::string part; std::getline(list, part, ',');)
  {
    parts.push_back(part);
  }
  return parts;
}

std::string joined(const std::vector<std::string>& parts)
{
  std::string text;
  for (const std::string& part : parts)
  {
    text += (text.empty() ? "" : ",") + part;
  }
  return text;
}

// Derives each value from the sequence number, so that a test can compute what the driver should
// have read. With seq 3 a DOUBLE is 3.5, an INT32 is -3, a UINT64 is 0x300000003 with the number
// in both halves, and a VECTOR6D runs from 3 to 4.25. A type not listed, such as NOT_FOUND, adds
// no bytes.
void putSampleValue(std::vector<uint8_t>& out, const std::string& type, const uint32_t seq)
{
  const auto put_doubles = [&](const size_t count) {
    for (size_t i = 0; i < count; ++i)
    {
      // The step of 0.25 makes the elements differ, so swapped elements show up.
      putDouble(out, seq + 0.25 * i);
    }
  };
  if (type == "BOOL")
    put(out, seq % 2, 1);
  else if (type == "UINT8")
    put(out, seq % 256, 1);
  else if (type == "UINT32")
    put(out, seq, 4);
  else if (type == "UINT64")
    put(out, seq * 0x100000001ull, 8);
  else if (type == "INT32")
    put(out, static_cast<uint32_t>(-static_cast<int32_t>(seq)), 4);
  else if (type == "DOUBLE")
    putDouble(out, seq + 0.5);
  else if (type == "VECTOR3D")
    put_doubles(3);
  else if (type == "VECTOR6D")
    put_doubles(6);
  else if (type == "VECTOR6INT32" || type == "VECTOR6UINT32")
  {
    for (uint32_t i = 0; i < 6; ++i)
    {
      put(out, type == "VECTOR6INT32" ? static_cast<uint32_t>(-static_cast<int32_t>(seq + i)) : seq + i, 4);
    }
  }
}

comm::SocketAddress at(const std::string& address, const uint16_t port)
{
  return comm::SocketAddress::resolve(address, port);
}
}  // namespace

// The size in front counts its own two bytes and the type as well: a payload of 1 byte gives 00
// 04. It has 16 bits, which limits the payload to 65532 bytes.
std::vector<uint8_t> packet(const uint8_t type, const std::vector<uint8_t>& payload)
{
  std::vector<uint8_t> bytes;
  put(bytes, payload.size() + 3, 2);
  bytes.push_back(type);
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

// Each string follows its length in a single byte, so text and source may have at most 255 bytes
// each.
std::vector<uint8_t> textMessage(const std::string& text, const std::string& source, const uint8_t level)
{
  std::vector<uint8_t> payload{ static_cast<uint8_t>(text.size()) };
  payload.insert(payload.end(), text.begin(), text.end());
  payload.push_back(static_cast<uint8_t>(source.size()));
  payload.insert(payload.end(), source.begin(), source.end());
  payload.push_back(level);
  return packet('M', payload);
}

std::string fieldType(const std::string& name)
{
  const auto found = kFieldTypes.find(name);
  return found == kFieldTypes.end() ? "NOT_FOUND" : found->second;
}

const std::map<std::string, std::string>& fieldTypes()
{
  return kFieldTypes;
}

RobotPeer::RobotPeer(const std::string& address, PeerBehaviour behaviour)
  : address_(address)
  , behaviour_(std::move(behaviour))
  , rtde_listener_(at(address, kRTDEPort))
  , script_listener_(at(address, kScriptPort))
  , wake_fd_(eventfd(0, EFD_CLOEXEC))
  , calibration_checksum_(behaviour_.calibration_checksum)
{
  // Started in the body, when the listeners and the wake descriptor that the thread uses exist.
  thread_ = std::thread(&RobotPeer::run, this);
}

RobotPeer::~RobotPeer()
{
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  // The eventfd keeps its count until it is read, so the wake-up also reaches a thread that has
  // checked stop_ but has not yet entered poll. The descriptor is closed only after the join, as
  // the thread polls it until then.
  eventfd_write(wake_fd_, 1);
  thread_.join();
  ::close(wake_fd_);
}

void RobotPeer::run()
{
  for (;;)
  {
    // The last two entries are filled in under the lock below; poll ignores an entry whose
    // descriptor is negative.
    pollfd entries[5] = { { wake_fd_, POLLIN, 0 },
                          { rtde_listener_.fd(), POLLIN, 0 },
                          { script_listener_.fd(), POLLIN, 0 },
                          { -1, POLLIN, 0 },
                          { -1, POLLIN, 0 } };
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_)
      {
        return;
      }
      entries[3].fd = rtde_.fd();
      entries[4].fd = script_.fd();
    }
    // Waits without the mutex, otherwise no test could send or read the records while the line is
    // quiet.
    poll(entries, 5, -1);
    comm::SocketAddress peer;
    if (entries[1].revents != 0)
    {
      comm::TcpSocket socket = rtde_listener_.accept(peer);
      std::lock_guard<std::mutex> lock(mutex_);
      rtde_ = std::move(socket);
      // A new connection replaces the one before; half a packet left from the old one would shift
      // the packet borders of the new.
      rtde_bytes_.clear();
    }
    // One script is collected at a time, since script_text_ belongs to a single connection.
    if (entries[2].revents != 0 && !script_.isOpen())
    {
      script_ = script_listener_.accept(peer);
      script_text_.clear();
    }
    if (entries[3].revents != 0)
    {
      serveRTDE();
    }
    if (entries[4].revents != 0)
    {
      readScript();
    }
  }
}

// Holds the mutex throughout, also while answer runs, so answer must not lock it again.
void RobotPeer::serveRTDE()
{
  uint8_t chunk[65536];
  std::unique_lock<std::mutex> lock(mutex_);
  const comm::ReadResult result = rtde_.receive(chunk, sizeof(chunk));
  if (result.status == comm::ReadResult::Status::CLOSED || result.status == comm::ReadResult::Status::FAILED)
  {
    rtde_ = comm::TcpSocket();
    return;
  }
  rtde_bytes_.insert(rtde_bytes_.end(), chunk, chunk + result.size);
  // One read may bring several packets or a part of one. With 00 04 'U' received, the size says 4
  // and only 3 bytes are there, so they stay until the next read.
  while (rtde_bytes_.size() >= 3 && rtde_bytes_.size() >= get(rtde_bytes_.data(), 2))
  {
    const size_t size = get(rtde_bytes_.data(), 2);
    const uint8_t type = rtde_bytes_[2];
    const std::vector<uint8_t> payload(rtde_bytes_.begin() + 3, rtde_bytes_.begin() + size);
    rtde_bytes_.erase(rtde_bytes_.begin(), rtde_bytes_.begin() + size);
    // A silent peer still takes the packets out of the buffer and keeps the connection open, so
    // the driver sees a robot that does not answer.
    if (!behaviour_.silent)
    {
      answer(type, payload);
    }
  }
}

// Builds the reply in the switch and sends it under the request's own type. Cases that return
// instead of breaking send nothing.
void RobotPeer::answer(const uint8_t type, const std::vector<uint8_t>& payload)
{
  std::vector<uint8_t> reply;
  switch (type)
  {
    case 'V':
      reply.push_back(payload.size() == 2 && behaviour_.protocol_versions.count(get(payload.data(), 2)) ? 1 : 0);
      break;
    case 'v':
      for (const uint32_t part : { behaviour_.controller_major, 1u, 2u, 3u })
      {
        put(reply, part, 4);
      }
      break;
    case 'K':
      // resize fills with zeros, so the checksum follows 192 zero bytes.
      reply.resize(24 * 8);
      reply.insert(reply.end(), calibration_checksum_.begin(), calibration_checksum_.end());
      break;
    case 'O':
    {
      // The payload starts with the frequency as an 8-byte double; get puts its bytes into host
      // order before the bits are copied. The comma-separated names follow from byte 8 on.
      uint64_t bits = get(payload.data(), 8);
      std::memcpy(&frequency_, &bits, sizeof(frequency_));
      output_recipe_ = split(std::string(payload.begin() + 8, payload.end()));
      // sample() lays out its values by these types, so a new output recipe must replace them and
      // not add to them.
      output_types_.clear();
      for (const std::string& field : output_recipe_)
      {
        output_types_.push_back(answerFor(field));
      }
      reply.push_back(behaviour_.output_recipe_id);
      const std::string types = joined(output_types_);
      reply.insert(reply.end(), types.begin(), types.end());
      break;
    }
    case 'I':
    {
      input_recipe_ = split(std::string(payload.begin(), payload.end()));
      std::vector<std::string> types;
      for (const std::string& field : input_recipe_)
      {
        types.push_back(answerFor(field));
      }
      reply.push_back(2);
      const std::string text = joined(types);
      reply.insert(reply.end(), text.begin(), text.end());
      break;
    }
    case 'S':
      reply.push_back(behaviour_.accept_start ? 1 : 0);
      break;
    case 'U':
      // Kept whole, with the recipe id in front, for waitForInputs.
      inputs_.push_back(payload);
      changed_.notify_all();
      return;
    default:
      return;
  }
  const std::vector<uint8_t> bytes = packet(type, reply);
  rtde_.sendAll(bytes.data(), bytes.size(), 1s);
  // Counted after the reply has gone out, so a test woken by waitForStreams sends its samples
  // behind the answer to the start request.
  if (type == 'S' && behaviour_.accept_start)
  {
    ++streams_;
    changed_.notify_all();
  }
}

// An answer set in the behaviour wins over the table, which lets a test refuse a known field or
// give it another type.
std::string RobotPeer::answerFor(const std::string& field) const
{
  const auto answer = behaviour_.answers.find(field);
  return answer == behaviour_.answers.end() ? fieldType(field) : answer->second;
}

// The sender's close marks the end of a script, so only then does the text join scripts_. The text
// gathered so far is used by the peer's thread alone and needs no lock.
void RobotPeer::readScript()
{
  char chunk[4096];
  const comm::ReadResult result = script_.receive(reinterpret_cast<uint8_t*>(chunk), sizeof(chunk));
  script_text_.append(chunk, result.size);
  if (result.status == comm::ReadResult::Status::CLOSED || result.status == comm::ReadResult::Status::FAILED)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    scripts_.push_back(script_text_);
    script_ = comm::TcpSocket();
    changed_.notify_all();
  }
}

// Counts the accepted starts since construction, not the open streams: after a reconnect, a test
// waits for 2. False means that the time ran out.
bool RobotPeer::waitForStreams(const size_t count, const std::chrono::milliseconds timeout)
{
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return streams_ >= count; });
}

// Before any output recipe has been set up, the payload is the recipe id alone.
std::vector<uint8_t> RobotPeer::sample(const uint32_t seq) const
{
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<uint8_t> payload{ behaviour_.output_recipe_id };
  for (const std::string& type : output_types_)
  {
    putSampleValue(payload, type, seq);
  }
  return packet('U', payload);
}

void RobotPeer::send(const std::vector<uint8_t>& bytes)
{
  // The lock also keeps these bytes from landing in the middle of a reply from the peer's thread.
  std::lock_guard<std::mutex> lock(mutex_);
  if (rtde_.sendAll(bytes.data(), bytes.size(), 2s) != bytes.size())
  {
    throw std::runtime_error("peer could not send to the driver");
  }
}

void RobotPeer::dropConnection()
{
  std::lock_guard<std::mutex> lock(mutex_);
  // Shuts down but does not close: the peer's thread may be polling this descriptor, sees the end
  // there and discards the socket itself.
  rtde_.shutdown();
}

void RobotPeer::setCalibrationChecksum(const std::string& checksum)
{
  std::lock_guard<std::mutex> lock(mutex_);
  // Takes effect with the next 'K' request; answers already sent stay as they were.
  calibration_checksum_ = checksum;
}

std::vector<std::string> RobotPeer::outputRecipe() const
{
  std::lock_guard<std::mutex> lock(mutex_);
  return output_recipe_;
}

std::vector<std::string> RobotPeer::inputRecipe() const
{
  std::lock_guard<std::mutex> lock(mutex_);
  return input_recipe_;
}

double RobotPeer::frequency() const
{
  std::lock_guard<std::mutex> lock(mutex_);
  return frequency_;
}

// Returns a copy of everything recorded so far, which is fewer than count after a timeout, so the
// caller checks the size.
std::vector<std::vector<uint8_t>> RobotPeer::waitForInputs(const size_t count, const std::chrono::milliseconds timeout)
{
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait_for(lock, timeout, [&] { return inputs_.size() >= count; });
  return inputs_;
}

std::vector<std::string> RobotPeer::waitForScripts(const size_t count, const std::chrono::milliseconds timeout)
{
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait_for(lock, timeout, [&] { return scripts_.size() >= count; });
  return scripts_;
}

// Acts as the robot's program would: finds host and port in the newest script and connects there.
// Throws if no script arrives in time or none of its text matches.
comm::TcpSocket RobotPeer::connectCommandChannel(const std::string& from)
{
  const std::vector<std::string> scripts = waitForScripts(1);
  std::smatch match;
  // The pattern stops after the port's digits, so further arguments of the call do not matter.
  const std::regex statement("follow_command_channel\\(\"([^\"]+)\", ([0-9]+)");
  if (scripts.empty() || !std::regex_search(scripts.back(), match, statement))
  {
    throw std::runtime_error("no script names a command channel");
  }
  const comm::SocketAddress source = at(from, 0);
  const comm::SocketAddress target = at(match[1].str(), static_cast<uint16_t>(std::stoi(match[2].str())));
  const int fd = ::socket(target.family(), SOCK_STREAM, 0);
  // Binding first fixes the address that the driver sees as the sender; port 0 in source leaves
  // the choice of port to the system.
  if (bind(fd, source.get(), source.length()) != 0 || ::connect(fd, target.get(), target.length()) != 0)
  {
    ::close(fd);
    throw std::runtime_error("could not connect to the command channel from " + from);
  }
  return comm::TcpSocket(fd);
}

// Collects 32 bytes and decodes them as eight big-endian integers. On false the frame is
// untouched, but bytes of a partial frame have already left the socket.
bool readFrame(const comm::TcpSocket& socket, std::array<int32_t, 8>& frame, const std::chrono::milliseconds timeout)
{
  uint8_t bytes[32];
  size_t have = 0;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (have < sizeof(bytes))
  {
    // Waits only for what is left until the deadline, so a frame that arrives in pieces does not
    // extend the timeout.
    if (!socket.waitReadable(deadline - std::chrono::steady_clock::now()))
    {
      return false;
    }
    const comm::ReadResult result = socket.receive(bytes + have, sizeof(bytes) - have);
    if (result.status == comm::ReadResult::Status::CLOSED || result.status == comm::ReadResult::Status::FAILED)
    {
      return false;
    }
    have += result.size;
  }
  for (size_t i = 0; i < frame.size(); ++i)
  {
    frame[i] = static_cast<int32_t>(get(bytes + 4 * i, 4));
  }
  return true;
}

std::string resource(const std::string& name)
{
  return std::string(RESOURCES_DIR) + "/" + name;
}

// The input recipe is passed on as a path as it stands, while script and output recipe come from
// the resources directory.
std::unique_ptr<KestrelDriver> startDriver(const std::string& address, std::function<void(bool)> on_program_state,
                                           std::unique_ptr<ToolCommSetup> tool, const std::string& input_recipe,
                                           const std::string& calibration_checksum)
{
  return std::make_unique<KestrelDriver>(address, resource("ros_control.script"), resource("rtde_output_recipe.txt"),
                                         input_recipe, std::move(on_program_state), std::move(tool),
                                         calibration_checksum);
}
}  // namespace test_peer
}  // namespace kestrel_driver
