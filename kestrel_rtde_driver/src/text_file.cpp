#include <kestrel_rtde_driver/exceptions.h>
#include <kestrel_rtde_driver/text_file.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>

namespace kestrel_driver
{
namespace
{
/// Larger files are refused, so that a wrong path (a device, a log) cannot eat the memory.
constexpr size_t kMaxTextFileSize = 1 << 20;
}  // namespace

std::string readTextFile(const std::string& path, const std::string& what)
{
  // A FIFO or a device could block the read for ever, or never end.
  struct stat status;
  if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
  {
    throw KestrelException(what + " '" + path + "' is not a regular file");
  }
  std::ifstream file(path, std::ios::binary);
  if (!file)
  {
    throw KestrelException(what + " '" + path + "' cannot be read: it is missing or not readable");
  }
  std::string text;
  char chunk[4096];
  while (file.read(chunk, sizeof(chunk)) || file.gcount() > 0)
  {
    text.append(chunk, static_cast<size_t>(file.gcount()));
    if (text.size() > kMaxTextFileSize)
    {
      throw KestrelException(what + " '" + path + "' is larger than 1 MiB");
    }
  }
  if (file.bad())
  {
    throw KestrelException(what + " '" + path + "' cannot be read");
  }
  return text;
}
}  // namespace kestrel_driver
