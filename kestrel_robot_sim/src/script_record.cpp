/*
 * Keeps script texts in order of arrival under a byte limit and renders them as a JSON array in
 * plain ASCII.
 */
#include <kestrel_robot_sim/log.h>
#include <kestrel_robot_sim/script_record.h>

#include <cstdio>

namespace kestrel_robot_sim
{
namespace
{
constexpr size_t kMaxBytes = 4 << 20;

void appendEscaped(std::string& out, const std::string& text)
{
  out += '"';
  for (const char c : text)
  {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\')
    {
      out += '\\';
      out += c;
    }
    else if (c == '\n')
    {
      out += "\\n";
    }
    else if (byte < 0x20 || byte >= 0x7F)
    {
      // Bytes outside printable ASCII keep their value as a code point, so the line stays ASCII.
      char escaped[8];
      snprintf(escaped, sizeof(escaped), "\\u%04x", byte);
      out += escaped;
    }
    else
    {
      out += c;
    }
  }
  out += '"';
}
}  // namespace

void ScriptRecord::add(std::string text)
{
  bytes_ += text.size();
  texts_.push_back(std::move(text));
  // The newest text stays even if it alone exceeds the limit. Two texts of 3 MiB make 6, so the
  // first goes and 3 remain.
  while (bytes_ > kMaxBytes && texts_.size() > 1)
  {
    bytes_ -= texts_.front().size();
    texts_.pop_front();
    logLine("scripts: the oldest recorded script is forgotten (more than 4 MiB recorded)");
  }
}

std::string ScriptRecord::json() const
{
  std::string out = "[";
  for (const std::string& text : texts_)
  {
    if (out.size() > 1)
    {
      out += ',';
    }
    appendEscaped(out, text);
  }
  return out + "]";
}
}  // namespace kestrel_robot_sim
