/*
 * Checks a prefix for frame names and returns why it is refused, or an empty string when it fits:
 * "arm1_" and an empty prefix pass, "/arm1_" and "arm 1_" do not.
 */
#include <kestrel_rtde_driver/ros/frame_prefix.h>

namespace kestrel_driver
{
namespace
{
bool allowedInFrameName(const char c)
{
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.' || c == '/';
}
}  // namespace

std::string framePrefixError(const std::string& prefix)
{
  if (!prefix.empty() && prefix.front() == '/')
  {
    return "it starts with '/'";
  }
  for (const char c : prefix)
  {
    if (!allowedInFrameName(c))
    {
      return "only letters, digits and '_', '-', '.', '/' may be part of a frame name";
    }
  }
  return "";
}
}  // namespace kestrel_driver
