#ifndef KESTREL_RTDE_DRIVER_COMM_BIG_ENDIAN_H
#define KESTREL_RTDE_DRIVER_COMM_BIG_ENDIAN_H

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace kestrel_driver
{
namespace comm
{
/// The unsigned integer of the same size as T, to move T's bytes through.
template <typename T>
using UnsignedOfSize =
    std::conditional_t<sizeof(T) == 1, uint8_t,
                       std::conditional_t<sizeof(T) == 2, uint16_t,
                                          std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;

/// Reads an integer or floating-point value stored big-endian at in. Real-time safe.
template <typename T>
T readBigEndian(const uint8_t* in)
{
  static_assert(std::is_arithmetic<T>::value && sizeof(T) <= 8, "plain numbers only");
  UnsignedOfSize<T> bits = 0;
  for (size_t i = 0; i < sizeof(T); ++i)
  {
    bits = static_cast<UnsignedOfSize<T>>((static_cast<uint64_t>(bits) << 8) | in[i]);
  }
  T value;
  std::memcpy(&value, &bits, sizeof(T));
  return value;
}

/// Stores value big-endian at out. Real-time safe.
template <typename T>
void writeBigEndian(const T value, uint8_t* out)
{
  static_assert(std::is_arithmetic<T>::value && sizeof(T) <= 8, "plain numbers only");
  UnsignedOfSize<T> bits;
  std::memcpy(&bits, &value, sizeof(T));
  for (size_t i = sizeof(T); i > 0; --i)
  {
    out[i - 1] = static_cast<uint8_t>(bits & 0xFF);
    bits = static_cast<UnsignedOfSize<T>>(static_cast<uint64_t>(bits) >> 8);
  }
}
}  // namespace comm
}  // namespace kestrel_driver

#endif
