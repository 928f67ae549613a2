#ifndef KESTREL_ROBOT_SIM_SOCKETS_H
#define KESTREL_ROBOT_SIM_SOCKETS_H

#include <cstdint>
#include <string>

namespace kestrel_robot_sim
{
/// A non-blocking TCP socket listening on address:port; throws std::system_error saying which one failed.
int listenOn(const std::string& address, uint16_t port);

/// Accepts one waiting connection as a non-blocking socket; -1 when none waits. peer gets "address:port".
int acceptFrom(int listen_fd, std::string& peer);

/// Starts a non-blocking connection to host:port from local_address (any port); -1 with error set on failure.
/// The connection may still be under way: poll for writability, then connectResult().
int connectFrom(const std::string& local_address, const std::string& host, uint16_t port, std::string& error);

/// The outcome of a non-blocking connect that polled writable: "" when connected, the reason otherwise.
std::string connectResult(int fd);

/// The text of an errno value.
std::string errorText(int error_number);
}  // namespace kestrel_robot_sim

#endif
