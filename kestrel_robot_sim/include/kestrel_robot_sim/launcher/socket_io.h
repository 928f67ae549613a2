#ifndef KESTREL_ROBOT_SIM_LAUNCHER_SOCKET_IO_H
#define KESTREL_ROBOT_SIM_LAUNCHER_SOCKET_IO_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace kestrel_robot_sim
{
namespace launcher
{
/// A blocking TCP connection to address:port, retried until timeout_ms passes; -1 on failure. Not real-time safe.
int connectTcp(const std::string& address, uint16_t port, int timeout_ms);
/// True when fd becomes readable within timeout_ms. Not real-time safe.
bool waitReadable(int fd, int timeout_ms);
/// Reads exactly size bytes within timeout_ms; false on time-out, end of stream or error. Not real-time safe.
bool readExact(int fd, void* data, size_t size, int timeout_ms);
/// Writes all bytes; false on error. Not real-time safe.
bool writeAll(int fd, const void* data, size_t size);
/// True when the peer closed the connection within timeout_ms (data before the end is discarded). Not real-time safe.
bool closedByPeer(int fd, int timeout_ms);
/// Milliseconds of CLOCK_MONOTONIC. Real-time safe.
double nowMs();
}  // namespace launcher
}  // namespace kestrel_robot_sim

#endif
