#ifndef KESTREL_RTDE_DRIVER_DASHBOARD_DASHBOARD_REPLY_H
#define KESTREL_RTDE_DRIVER_DASHBOARD_DASHBOARD_REPLY_H

#include <string>

namespace kestrel_driver
{
namespace dashboard
{
/// The outcome of one dashboard request.
struct DashboardReply
{
  bool answered = false;  ///< the robot answered; otherwise text says why there is no answer
  std::string text;       ///< the robot's answer line without its line end, or why there is none

  /// The robot answered and reported no error: its answer is "ok" or starts with "ok ". Real-time safe.
  bool ok() const;
  /// What follows "ok " in a successful answer; empty otherwise. Not real-time safe: allocates.
  std::string payload() const;
};
}  // namespace dashboard
}  // namespace kestrel_driver

#endif
