#ifndef KESTREL_ROBOT_SIM_LAUNCHER_PROTOCOL_DOCUMENT_H
#define KESTREL_ROBOT_SIM_LAUNCHER_PROTOCOL_DOCUMENT_H

#include <map>
#include <string>
#include <vector>

namespace kestrel_robot_sim
{
namespace launcher
{
/// A Markdown document of the source tree, read by the tests that hold a copy of a protocol fact against its one
/// description, docs/robot-protocol.md.
class ProtocolDocument
{
public:
  /// Reads the file at path; throws std::runtime_error naming it when it cannot. Not real-time safe.
  explicit ProtocolDocument(const std::string& path);

  /// docs/robot-protocol.md of the source tree that this library was built from.
  static std::string protocolPath();

  /// The lines under the heading "## title" (or "### title"), up to the next heading of its level or above;
  /// empty when there is no such heading. Not real-time safe.
  std::vector<std::string> section(const std::string& title) const;
  /// The first cell of each row of the tables in the lines, the header and separator rows left out. Not real-time
  /// safe.
  static std::vector<std::string> firstCells(const std::vector<std::string>& lines);
  /// The fields of the n-th table of the section "Fields" (0 the outputs, 1 the inputs): name to type; a row may
  /// name several fields, separated by ", ". Not real-time safe.
  std::map<std::string, std::string> fields(size_t n) const;

private:
  std::vector<std::string> lines_;
};
}  // namespace launcher
}  // namespace kestrel_robot_sim

#endif
