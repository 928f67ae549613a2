/*
 * Converts between text and numbers without regard to the locale, and splits and trims text. The
 * parsers accept a text only as a whole and write their result only on success. split() and trim()
 * return views into the caller's text, which must outlive them.
 */
#include <kestrel_robot_sim/text.h>

#include <charconv>
#include <cmath>

namespace kestrel_robot_sim
{
bool parseDouble(std::string_view text, double& value)
{
  double parsed = 0.0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // The end pointer must reach the end of the text, so "1.5x" fails. from_chars also reads "nan"
  // and "inf", which isfinite() turns away.
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(parsed))
  {
    return false;
  }
  value = parsed;
  return true;
}

bool parseInteger(std::string_view text, int64_t min, int64_t max, int64_t& value)
{
  int64_t parsed = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // A number beyond 64 bits already fails through ec, before the range is compared.
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() || parsed < min ||
      parsed > max)
  {
    return false;
  }
  value = parsed;
  return true;
}

bool parseUnsigned(std::string_view text, uint64_t& value)
{
  uint64_t parsed = 0;
  // For an unsigned type from_chars takes no minus sign, so "-1" is refused rather than wrapped.
  const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size())
  {
    return false;
  }
  value = parsed;
  return true;
}

bool parseJoints(std::string_view text, Joints& q)
{
  const auto parts = split(text, ',');
  if (parts.size() != kJointCount)
  {
    return false;
  }
  // A local copy, so a bad sixth value does not leave q half written.
  Joints parsed{};
  for (size_t i = 0; i < kJointCount; ++i)
  {
    if (!parseDouble(trim(parts[i]), parsed[i]))
    {
      return false;
    }
  }
  q = parsed;
  return true;
}

std::vector<std::string_view> split(std::string_view text, char separator)
{
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t end = text.find(separator); end != std::string_view::npos; end = text.find(separator, start))
  {
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  // The rest is added even if empty: "a," gives two parts and an empty text gives one.
  parts.push_back(text.substr(start));
  return parts;
}

std::string_view trim(std::string_view text)
{
  // The carriage return is included so that lines ending in CR LF lose it.
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos)
  {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string formatDouble(double value)
{
  // to_chars writes the shortest form that reads back as the same double, at most 24 characters.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return std::string(buffer, result.ptr);
}

std::string formatJoints(const Joints& q)
{
  std::string text;
  for (size_t i = 0; i < kJointCount; ++i)
  {
    text += (i == 0 ? "" : ",") + formatDouble(q[i]);
  }
  return text;
}
}  // namespace kestrel_robot_sim
