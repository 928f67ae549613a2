#ifndef KESTREL_RTDE_DRIVER_RTDE_RECIPE_H
#define KESTREL_RTDE_DRIVER_RTDE_RECIPE_H

#include <string>
#include <vector>

namespace kestrel_driver
{
namespace rtde_interface
{
/// The field names of a recipe file, in order: one per line, trimmed; empty lines and "#" lines are skipped.
/// KestrelException naming the path when the file cannot be read, holds no field, a name twice or a name that
/// is not an identifier. Not real-time safe: reads a file.
std::vector<std::string> readRecipe(const std::string& path);
}  // namespace rtde_interface
}  // namespace kestrel_driver

#endif
