#ifndef KESTREL_ROBOT_SIM_SCRIPT_RECORD_H
#define KESTREL_ROBOT_SIM_SCRIPT_RECORD_H

#include <cstddef>
#include <deque>
#include <string>

namespace kestrel_robot_sim
{
/// Every script text received, in order, within a bound on their total size.
class ScriptRecord
{
public:
  /// Keeps a text; forgets the oldest ones while the total exceeds 4 MiB. Not real-time safe.
  void add(std::string text);
  /// The texts as a JSON array of strings, on one line. Not real-time safe.
  std::string json() const;

private:
  std::deque<std::string> texts_;
  size_t bytes_ = 0;
};
}  // namespace kestrel_robot_sim

#endif
