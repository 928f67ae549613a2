/*
 * Reads a recipe file into a list of field names, one per line, in file order. Blank lines and
 * lines starting with '#' are skipped, and anything else that is not a new, well-formed name
 * throws with its line number.
 */
#include <kestrel_rtde_driver/exceptions.h>
#include <kestrel_rtde_driver/rtde/recipe.h>
#include <kestrel_rtde_driver/text_file.h>

#include <algorithm>
#include <cctype>
#include <sstream>

namespace kestrel_driver
{
namespace rtde_interface
{
namespace
{
std::string trimmed(const std::string& line)
{
  // Takes unsigned char because std::isspace is undefined for negative values.
  const auto is_space = [](const unsigned char c) { return std::isspace(c) != 0; };
  const auto first = std::find_if_not(line.begin(), line.end(), is_space);
  const auto last = std::find_if_not(line.rbegin(), line.rend(), is_space).base();
  // On a blank line first is the end and last the beginning, so the result is empty.
  return first < last ? std::string(first, last) : std::string();
}

bool isIdentifier(const std::string& name)
{
  return std::all_of(name.begin(), name.end(),
                     [](const unsigned char c) { return std::isalnum(c) != 0 || c == '_'; });
}
}  // namespace

std::vector<std::string> readRecipe(const std::string& path)
{
  std::istringstream text(readTextFile(path, "Recipe file"));
  std::vector<std::string> names;
  std::string line;
  // Skipped lines count too, so the number matches the file.
  for (size_t number = 1; std::getline(text, line); ++number)
  {
    const std::string name = trimmed(line);
    if (name.empty() || name[0] == '#')
    {
      continue;
    }
    // A comma inside a name would split it in the handshake's comma-separated list. A comment
    // behind a name is refused as well.
    if (!isIdentifier(name))
    {
      throw KestrelException("Recipe file '" + path + "', line " + std::to_string(number) + ": '" + name +
                             "' is not a field name (letters, digits and '_' only)");
    }
    if (std::find(names.begin(), names.end(), name) != names.end())
    {
      throw KestrelException("Recipe file '" + path + "', line " + std::to_string(number) + ": '" + name +
                             "' is listed twice");
    }
    names.push_back(name);
  }
  if (names.empty())
  {
    throw KestrelException("Recipe file '" + path + "' holds no field name");
  }
  return names;
}
}  // namespace rtde_interface
}  // namespace kestrel_driver
