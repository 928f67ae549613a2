/*
 * Looks up sections and tables in a Markdown document. The constructor reads the file into lines
 * once, so later changes to the file are not seen. section cuts out the lines below a heading,
 * tables turns such lines into rows of cells, and firstCells and fields pick from those rows what
 * their callers need.
 */
#include <kestrel_robot_sim/launcher/protocol_document.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kestrel_robot_sim
{
namespace launcher
{
namespace
{
/// The cells of a table row, trimmed; a backslash before "|" makes it part of the cell.
std::vector<std::string> cells(const std::string& row)
{
  std::vector<std::string> result;
  std::string cell;
  // Starts behind the leading "|". A cell is stored when its closing "|" comes, so text after the
  // last one is dropped: "| a | b |" gives "a" and "b".
  for (size_t i = 1; i < row.size(); ++i)
  {
    if (row[i] == '\\' && i + 1 < row.size() && row[i + 1] == '|')
    {
      cell += row[++i];
    }
    else if (row[i] != '|')
    {
      cell += row[i];
    }
    else
    {
      const size_t begin = cell.find_first_not_of(' ');
      result.push_back(begin == std::string::npos ? "" : cell.substr(begin, cell.find_last_not_of(' ') - begin + 1));
      cell.clear();
    }
  }
  return result;
}

/// The data rows of each table in lines (consecutive lines that start with "|", the first the header, the second
/// the separator), as cells.
std::vector<std::vector<std::vector<std::string>>> tables(const std::vector<std::string>& lines)
{
  std::vector<std::vector<std::vector<std::string>>> result;
  size_t row = 0;
  for (const std::string& line : lines)
  {
    if (line.empty() || line[0] != '|')
    {
      row = 0;
      continue;
    }
    if (row == 0)
    {
      // The header opens the table, so a table without data rows still counts in the numbering
      // that fields uses.
      result.emplace_back();
    }
    else if (row > 1)
    {
      result.back().push_back(cells(line));
    }
    ++row;
  }
  return result;
}

/// The level of a heading line ("## x": 2), 0 for another line.
size_t headingLevel(const std::string& line)
{
  const size_t hashes = line.find_first_not_of('#');
  // The npos test must come first, as it guards line[hashes]; a line of hashes alone is no
  // heading, nor is "#x".
  return hashes != std::string::npos && hashes > 0 && line[hashes] == ' ' ? hashes : 0;
}
}  // namespace

ProtocolDocument::ProtocolDocument(const std::string& path)
{
  std::ifstream in(path);
  if (!in)
  {
    throw std::runtime_error("cannot read " + path);
  }
  for (std::string line; std::getline(in, line);)
  {
    lines_.push_back(line);
  }
}

std::string ProtocolDocument::protocolPath()
{
  return KESTREL_PROTOCOL_DOCUMENT;
}

std::vector<std::string> ProtocolDocument::section(const std::string& title) const
{
  // level stays 0 until the title is found, so an unknown title gives an empty result. For "##
  // Fields" a later "### x" still belongs to the section, while "## x" or "# x" ends it.
  std::vector<std::string> result;
  size_t level = 0;
  for (const std::string& line : lines_)
  {
    const size_t heading = headingLevel(line);
    if (level == 0)
    {
      level = heading > 0 && line.substr(heading + 1) == title ? heading : 0;
    }
    else if (heading > 0 && heading <= level)
    {
      break;
    }
    else
    {
      result.push_back(line);
    }
  }
  return result;
}

std::vector<std::string> ProtocolDocument::firstCells(const std::vector<std::string>& lines)
{
  std::vector<std::string> result;
  for (const auto& table : tables(lines))
  {
    for (const auto& row : table)
    {
      // at throws std::out_of_range for a row without a closed cell.
      result.push_back(row.at(0));
    }
  }
  return result;
}

std::map<std::string, std::string> ProtocolDocument::fields(size_t n) const
{
  std::map<std::string, std::string> result;
  const auto found = tables(section("Fields"));
  // n counts the tables of the section from 0; one past the last gives an empty map.
  if (n >= found.size())
  {
    return result;
  }
  for (const auto& row : found[n])
  {
    std::istringstream names(row.at(0));
    for (std::string name; std::getline(names, name, ',');)
    {
      // A first cell "a, b" gives both names the same second cell; a name that comes again
      // replaces the earlier entry.
      result[name.substr(name.find_first_not_of(' '))] = row.size() > 1 ? row[1] : "";
    }
  }
  return result;
}
}  // namespace launcher
}  // namespace kestrel_robot_sim
