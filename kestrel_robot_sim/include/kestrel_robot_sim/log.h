#ifndef KESTREL_ROBOT_SIM_LOG_H
#define KESTREL_ROBOT_SIM_LOG_H

namespace kestrel_robot_sim
{
/// Writes one line "<local time> kestrel_robot_sim: <text>" to stderr in a single write, so that lines of
/// different threads never interleave. Not real-time safe (writes to stderr).
void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
}  // namespace kestrel_robot_sim

#endif
