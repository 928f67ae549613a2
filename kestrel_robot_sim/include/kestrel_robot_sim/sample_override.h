#ifndef KESTREL_ROBOT_SIM_SAMPLE_OVERRIDE_H
#define KESTREL_ROBOT_SIM_SAMPLE_OVERRIDE_H

#include <kestrel_robot_sim/sample.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kestrel_robot_sim
{
/// A fault of the output stream: one value of one field replaced by a chosen one (NaN, infinity, huge) in the
/// next samples that go out. The robot's own state is untouched.
class SampleOverride
{
public:
  /// The fields that can be overridden, comma separated, for usage messages. Real-time safe.
  static const char* fieldNames();
  /// Sets up the override; false when the field is unknown or the index beyond its length (nothing changes). Real-time
  /// safe.
  bool set(std::string_view field, size_t index, double value, uint64_t samples);
  /// The sample as it goes out: overridden while samples remain, counting this one. Real-time safe.
  const Sample& apply(const Sample& sample);

private:
  double Sample::*scalar_ = nullptr;
  Vector6 Sample::*vector_ = nullptr;
  std::array<double, 2> Sample::*pair_ = nullptr;
  size_t index_ = 0;
  double value_ = 0.0;
  uint64_t samples_ = 0;
  Sample copy_;
};
}  // namespace kestrel_robot_sim

#endif
