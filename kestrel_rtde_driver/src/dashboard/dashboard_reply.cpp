/*
 * Recognises success by "ok" alone or before a space, so "okay" fails and "ok 7 RUNNING" carries
 * "7 RUNNING".
 */
#include <kestrel_rtde_driver/dashboard/dashboard_reply.h>

namespace kestrel_driver
{
namespace dashboard
{
bool DashboardReply::ok() const
{
  return answered && (text == "ok" || text.rfind("ok ", 0) == 0);
}

std::string DashboardReply::payload() const
{
  return ok() && text.size() > 3 ? text.substr(3) : std::string();
}
}  // namespace dashboard
}  // namespace kestrel_driver
