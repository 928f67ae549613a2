#ifndef KESTREL_ROBOT_SIM_LAUNCHER_LINE_CLIENT_H
#define KESTREL_ROBOT_SIM_LAUNCHER_LINE_CLIENT_H

#include <cstdint>
#include <string>

namespace kestrel_robot_sim
{
namespace launcher
{
/// A client of a line protocol (the dashboard): one line out, one line back.
class LineClient
{
public:
  LineClient() = default;
  ~LineClient();
  LineClient(const LineClient&) = delete;
  LineClient& operator=(const LineClient&) = delete;

  /// Connects, retrying for up to timeout_ms. Not real-time safe.
  bool connect(const std::string& address, uint16_t port, int timeout_ms = 5000);
  /// Sends line and a newline, returns the answer line without its newline ("" on time-out or close). Not real-time
  /// safe.
  std::string request(const std::string& line);
  /// Sends raw bytes. Not real-time safe.
  bool sendRaw(const std::string& bytes);
  /// The next answer line ("" on time-out or close). Not real-time safe.
  std::string readLine(int timeout_ms = 3000);
  /// The socket. Real-time safe.
  int fd() const
  {
    return fd_;
  }

private:
  int fd_ = -1;
  std::string buffer_;
};
}  // namespace launcher
}  // namespace kestrel_robot_sim

#endif
