#ifndef KESTREL_ROBOT_SIM_DASHBOARD_SESSION_H
#define KESTREL_ROBOT_SIM_DASHBOARD_SESSION_H

#include <kestrel_robot_sim/connection.h>
#include <kestrel_robot_sim/dashboard.h>

#include <string>

namespace kestrel_robot_sim
{
/// One dashboard connection: lines in, one answer line out for each.
class DashboardSession
{
public:
  /// Not real-time safe.
  DashboardSession(int fd, std::string peer, Dashboard& dashboard);

  /// The socket. Real-time safe.
  Connection& connection()
  {
    return connection_;
  }
  /// Answers every complete line received; a line longer than 4096 bytes gets an error and is skipped. Not real-time
  /// safe.
  void onEvent(short revents);

private:
  Connection connection_;
  Dashboard& dashboard_;
  bool skipping_ = false;  ///< inside a line that was too long
};
}  // namespace kestrel_robot_sim

#endif
