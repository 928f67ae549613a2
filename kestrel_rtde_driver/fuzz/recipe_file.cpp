// Recipe files: any content gives field names that are identifiers, each once, or a KestrelException.
#include <kestrel_rtde_driver/exceptions.h>
#include <kestrel_rtde_driver/rtde/recipe.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

namespace
{
/// A file of this process's own, removed at exit.
struct RecipePath
{
  // The process id keeps fuzzers running side by side from overwriting each other's input: process
  // 4321 uses /tmp/kestrel_fuzz_recipe_4321.txt.
  RecipePath() : path("/tmp/kestrel_fuzz_recipe_" + std::to_string(getpid()) + ".txt")
  {
  }
  ~RecipePath()
  {
    unlink(path.c_str());
  }
  const std::string path;
};

bool isFieldName(const std::string& name)
{
  // An empty name needs its own test, since all_of holds for an empty range.
  return !name.empty() &&
         std::all_of(name.begin(), name.end(), [](const unsigned char c) { return std::isalnum(c) != 0 || c == '_'; });
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const RecipePath file;
  // The temporary stream closes at the end of this statement, so the bytes are on file before
  // readRecipe opens it; truncating drops the rest of a longer previous input.
  std::ofstream(file.path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
  try
  {
    const std::vector<std::string> names = kestrel_driver::rtde_interface::readRecipe(file.path);
    const std::set<std::string> distinct(names.begin(), names.end());
    // The set merges repeats: a, b, a gives three names but two distinct ones, which aborts.
    if (names.empty() || distinct.size() != names.size() || !std::all_of(names.begin(), names.end(), isFieldName))
    {
      std::abort();
    }
  }
  catch (const kestrel_driver::KestrelException&)
  {
  }
  return 0;
}
