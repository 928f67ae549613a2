#ifndef KESTREL_ROBOT_SIM_LATENCY_LOG_H
#define KESTREL_ROBOT_SIM_LATENCY_LOG_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kestrel_robot_sim
{
/// When each sample went out and each command frame came in (--latency-log), for measuring how long a driver
/// takes to answer a sample. Kept in memory while the robot runs, so that recording costs the sample thread no
/// system call; written out at the end. Not thread-safe: callers serialise calls.
class LatencyLog
{
public:
  /// Records nothing when path is empty; otherwise creates the file at once and throws std::system_error when
  /// it cannot, so that a bad name shows before the run rather than after it. Not real-time safe.
  explicit LatencyLog(const std::string& path);
  ~LatencyLog();
  LatencyLog(const LatencyLog&) = delete;
  LatencyLog& operator=(const LatencyLog&) = delete;

  /// A sample was written to the RTDE clients at monotonic time ns. Real-time safe.
  void sample(int64_t ns);
  /// count command frames were received at monotonic time ns. Real-time safe.
  void frames(int64_t ns, size_t count);
  /// Writes and closes the file: "sample NS" and "frame NS" lines in order of time. True when there is no file
  /// or it was written; otherwise false with the reason in error. Not real-time safe.
  bool write(std::string& error);

private:
  void record(std::vector<int64_t>& times, int64_t ns);

  std::string path_;
  FILE* file_ = nullptr;
  std::vector<int64_t> samples_;
  std::vector<int64_t> frames_;
  uint64_t lost_ = 0;  ///< events beyond the capacity
};
}  // namespace kestrel_robot_sim

#endif
