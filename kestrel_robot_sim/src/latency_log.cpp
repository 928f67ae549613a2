#include <kestrel_robot_sim/latency_log.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace kestrel_robot_sim
{
namespace
{
/// Events of each kind kept at most: over ten minutes at 5 kHz. Reserved up front; the memory only becomes
/// resident as it fills.
constexpr size_t kCapacity = size_t(1) << 22;
}  // namespace

LatencyLog::LatencyLog(const std::string& path) : path_(path)
{
  if (path_.empty())
  {
    return;
  }
  file_ = std::fopen(path_.c_str(), "w");
  if (file_ == nullptr)
  {
    throw std::system_error(errno, std::generic_category(), "cannot write the latency log " + path_);
  }
  samples_.reserve(kCapacity);
  frames_.reserve(kCapacity);
}

LatencyLog::~LatencyLog()
{
  if (file_ != nullptr)
  {
    std::fclose(file_);
  }
}

void LatencyLog::sample(int64_t ns)
{
  record(samples_, ns);
}

void LatencyLog::frames(int64_t ns, size_t count)
{
  for (size_t i = 0; i < count; ++i)
  {
    record(frames_, ns);
  }
}

void LatencyLog::record(std::vector<int64_t>& times, int64_t ns)
{
  if (file_ == nullptr)
  {
    return;
  }
  if (times.size() == kCapacity)
  {
    ++lost_;
    return;
  }
  times.push_back(ns);
}

bool LatencyLog::write(std::string& error)
{
  if (file_ == nullptr)
  {
    return true;
  }
  std::fprintf(file_, "# CLOCK_MONOTONIC ns of each sample sent and each command frame received\n");
  if (lost_ > 0)
  {
    std::fprintf(file_, "# %llu later events were not recorded\n", static_cast<unsigned long long>(lost_));
  }
  // Each list is in order of time; merged, a sample comes before a frame of the same time.
  size_t s = 0;
  size_t f = 0;
  while (s < samples_.size() || f < frames_.size())
  {
    const bool take_sample = f == frames_.size() || (s < samples_.size() && samples_[s] <= frames_[f]);
    std::fprintf(file_, take_sample ? "sample %lld\n" : "frame %lld\n",
                 static_cast<long long>(take_sample ? samples_[s++] : frames_[f++]));
  }
  const bool failed = std::ferror(file_) != 0;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (failed || !closed)
  {
    error = "cannot write the latency log " + path_ + ": " + std::strerror(errno);
    return false;
  }
  return true;
}
}  // namespace kestrel_robot_sim
