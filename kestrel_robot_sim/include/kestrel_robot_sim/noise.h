#ifndef KESTREL_ROBOT_SIM_NOISE_H
#define KESTREL_ROBOT_SIM_NOISE_H

#include <cstdint>

namespace kestrel_robot_sim
{
/// A reproducible pseudo-random sequence (splitmix64): the same seed gives the same values on every machine.
class Noise
{
public:
  /// Starts the sequence of seed. Real-time safe.
  explicit Noise(uint64_t seed) : state_(seed)
  {
  }

  /// The next value, uniform in [-amplitude, amplitude]. Real-time safe.
  double next(double amplitude)
  {
    state_ += 0x9E3779B97F4A7C15ull;
    uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    const double unit = static_cast<double>(z >> 11) / static_cast<double>(1ull << 53);
    return (2.0 * unit - 1.0) * amplitude;
  }

private:
  uint64_t state_;
};
}  // namespace kestrel_robot_sim

#endif
