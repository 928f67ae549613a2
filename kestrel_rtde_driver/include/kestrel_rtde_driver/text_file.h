#ifndef KESTREL_RTDE_DRIVER_TEXT_FILE_H
#define KESTREL_RTDE_DRIVER_TEXT_FILE_H

#include <string>

namespace kestrel_driver
{
/// The whole content of a text file of at most 1 MiB; KestrelException naming what (e.g. "Recipe file") and
/// the path when it is missing, not a regular file, unreadable or larger. Not real-time safe: reads a file.
std::string readTextFile(const std::string& path, const std::string& what);
}  // namespace kestrel_driver

#endif
