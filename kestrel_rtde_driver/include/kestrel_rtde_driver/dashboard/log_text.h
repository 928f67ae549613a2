#ifndef KESTREL_RTDE_DRIVER_DASHBOARD_LOG_TEXT_H
#define KESTREL_RTDE_DRIVER_DASHBOARD_LOG_TEXT_H

#include <cstddef>
#include <string>

namespace kestrel_driver
{
namespace dashboard
{
/// The longest text that `quotedText` shows whole.
constexpr size_t kLoggedTextLength = 200;

/// `text` in double quotes for a log line or a message: quotes, backslashes and every byte outside printable ASCII
/// escaped (\n, \r, \t, \xNN), and cut after `kLoggedTextLength` bytes with its length, as "abc..." (12345 bytes).
/// Not real-time safe: allocates.
std::string quotedText(const std::string& text);
}  // namespace dashboard
}  // namespace kestrel_driver

#endif
