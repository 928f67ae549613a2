/*
 * Splits the payload of a successful dashboard answer at its first space into typed fields; an
 * answer of the wrong shape, or a refused one, whose payload is empty, gives nullopt.
 */
#include <kestrel_rtde_driver/dashboard/dashboard_answers.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace kestrel_driver
{
namespace dashboard
{
std::optional<ModeAnswer> parseMode(const DashboardReply& reply)
{
  const std::string payload = reply.payload();
  const size_t space = payload.find(' ');
  // Exactly one space with text on both sides: "7 RUNNING" passes, while "7", " 7" and "7 A B" do
  // not.
  if (space == std::string::npos || space == 0 || space + 1 == payload.size() ||
      payload.find(' ', space + 1) != std::string::npos)
  {
    return std::nullopt;
  }
  const std::string number = payload.substr(0, space);
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(number.c_str(), &end, 10);
  // The end check rejects leftovers as in "7x", and errno catches numbers too large even for long.
  if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX)
  {
    return std::nullopt;
  }
  return ModeAnswer{ static_cast<int32_t>(value), payload.substr(space + 1) };
}

std::optional<ProgramStateAnswer> parseProgramState(const DashboardReply& reply)
{
  const std::string payload = reply.payload();
  if (payload.empty() || payload[0] == ' ')
  {
    return std::nullopt;
  }
  // Later spaces stay in the second field: "PLAYING a b" gives "PLAYING" and "a b".
  const size_t space = payload.find(' ');
  if (space == std::string::npos)
  {
    return ProgramStateAnswer{ payload, "" };
  }
  return ProgramStateAnswer{ payload.substr(0, space), payload.substr(space + 1) };
}
}  // namespace dashboard
}  // namespace kestrel_driver
