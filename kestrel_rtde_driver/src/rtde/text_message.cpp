#include <kestrel_rtde_driver/rtde/text_message.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace kestrel_driver
{
namespace rtde_interface
{
namespace
{
/// Text from the robot with everything but printable ASCII shown as '?'; fits one length byte.
struct PrintableText
{
  PrintableText(const uint8_t* bytes, const size_t size)
  {
    for (size_t i = 0; i < size; ++i)
    {
      text[i] = bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '?';
    }
    text[size] = '\0';
  }
  std::array<char, 256> text;
};

/// The log level of each message level: exception, error, warning, info.
constexpr std::array<DeferredLog::Level, 4> kLevels{ DeferredLog::Level::ERROR, DeferredLog::Level::ERROR,
                                                    DeferredLog::Level::WARN, DeferredLog::Level::INFO };
}  // namespace

void logTextMessage(const PacketView& packet, DeferredLog& log)
{
  const uint8_t* const bytes = packet.payload;
  const size_t size = packet.size;
  const size_t text_size = size > 0 ? bytes[0] : 0;
  const size_t source_at = 1 + text_size;
  const size_t source_size = size > source_at ? bytes[source_at] : 0;
  const size_t level_at = source_at + 1 + source_size;
  if (size == 0 || size != level_at + 1 || bytes[level_at] >= kLevels.size())
  {
    log.push(DeferredLog::Level::WARN, "Dropped a malformed text message from the robot (%zu bytes)", size);
    return;
  }
  const PrintableText text(bytes + 1, text_size);
  const PrintableText source(bytes + source_at + 1, source_size);
  log.push(kLevels[bytes[level_at]], "Robot message from %s: %s", source.text.data(), text.text.data());
}
}  // namespace rtde_interface
}  // namespace kestrel_driver
