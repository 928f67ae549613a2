/*
 * Replaces one numeric value in a set number of samples. set() looks the name up in three tables,
 * one per member shape, and keeps a pointer to member with the index, value and count; apply()
 * then uses up one count per call and patches a copy.
 */
#include <kestrel_robot_sim/sample_override.h>

namespace kestrel_robot_sim
{
namespace
{
struct ScalarField
{
  const char* name;
  double Sample::*member;
};
struct VectorField
{
  const char* name;
  Vector6 Sample::*member;
};
struct PairField
{
  const char* name;
  std::array<double, 2> Sample::*member;
};

const ScalarField kScalars[] = {
  { "speed_scaling", &Sample::speed_scaling },
  { "target_speed_fraction", &Sample::target_speed_fraction },
  { "tool_output_current", &Sample::tool_output_current },
  { "tool_temperature", &Sample::tool_temperature },
};
const VectorField kVectors[] = {
  { "actual_q", &Sample::actual_q },
  { "actual_qd", &Sample::actual_qd },
  { "actual_TCP_pose", &Sample::actual_tcp_pose },
  { "actual_TCP_force", &Sample::actual_tcp_force },
};
const PairField kPairs[] = {
  { "standard_analog_input", &Sample::analog_input },
  { "tool_analog_input", &Sample::tool_analog_input },
};
}  // namespace

const char* SampleOverride::fieldNames()
{
  return "actual_q, actual_qd, actual_TCP_pose, actual_TCP_force (index 0 to 5), standard_analog_input, "
         "tool_analog_input (0 or 1), speed_scaling, target_speed_fraction, tool_output_current, tool_temperature "
         "(0)";
}

bool SampleOverride::set(std::string_view field, size_t index, double value, uint64_t samples)
{
  double Sample::*scalar = nullptr;
  Vector6 Sample::*vector = nullptr;
  std::array<double, 2> Sample::*pair = nullptr;
  for (const ScalarField& f : kScalars)
  {
    // The index test is part of the match, so a known name with a bad index ends as no match:
    // "speed_scaling" with index 1 is refused.
    scalar = field == f.name && index == 0 ? f.member : scalar;
  }
  for (const VectorField& f : kVectors)
  {
    vector = field == f.name && index < 6 ? f.member : vector;
  }
  for (const PairField& f : kPairs)
  {
    pair = field == f.name && index < 2 ? f.member : pair;
  }
  // Nothing has been stored up to here, so a refused call leaves an override that is still running
  // as it was.
  if (scalar == nullptr && vector == nullptr && pair == nullptr)
  {
    return false;
  }
  scalar_ = scalar;
  vector_ = vector;
  pair_ = pair;
  index_ = index;
  value_ = value;
  samples_ = samples;
  return true;
}

const Sample& SampleOverride::apply(const Sample& sample)
{
  if (samples_ == 0)
  {
    return sample;
  }
  --samples_;
  // The caller's sample stays unchanged. The result refers to copy_, so the next overriding call
  // overwrites what an earlier one returned.
  copy_ = sample;
  if (scalar_ != nullptr)
  {
    copy_.*scalar_ = value_;
  }
  else if (vector_ != nullptr)
  {
    (copy_.*vector_)[index_] = value_;
  }
  else
  {
    (copy_.*pair_)[index_] = value_;
  }
  return copy_;
}
}  // namespace kestrel_robot_sim
