/*
 * Turns text into a quoted, single-line form for a log, escaping quotes, backslashes and all bytes
 * outside printable ASCII, and cutting it after kLoggedTextLength input bytes.
 */
#include <kestrel_rtde_driver/dashboard/log_text.h>

#include <cstdio>

namespace kestrel_driver
{
namespace dashboard
{
std::string quotedText(const std::string& text)
{
  const size_t shown = text.size() > kLoggedTextLength ? kLoggedTextLength : text.size();
  std::string out = "\"";
  for (size_t i = 0; i < shown; ++i)
  {
    // Unsigned, since a signed char would make bytes from 0x80 up negative and %02x would print
    // more than two digits. A byte 0x1b comes out as \x1b.
    const auto byte = static_cast<unsigned char>(text[i]);
    switch (byte)
    {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20 || byte >= 0x7F)
        {
          char escaped[5];
          std::snprintf(escaped, sizeof(escaped), "\\x%02x", byte);
          out += escaped;
        }
        else
        {
          out += static_cast<char>(byte);
        }
    }
  }
  if (shown < text.size())
  {
    return out + "...\" (" + std::to_string(text.size()) + " bytes)";
  }
  return out + "\"";
}
}  // namespace dashboard
}  // namespace kestrel_driver
