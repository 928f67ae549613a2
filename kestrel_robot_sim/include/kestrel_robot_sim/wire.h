#ifndef KESTREL_ROBOT_SIM_WIRE_H
#define KESTREL_ROBOT_SIM_WIRE_H

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

namespace kestrel_robot_sim
{
/// Appends values in network byte order to a byte buffer (no allocation while the buffer has room).
class WireWriter
{
public:
  /// Appends to out. Real-time safe.
  explicit WireWriter(std::vector<uint8_t>& out) : out_(out)
  {
  }

  /// An integer or a double, big-endian. Real-time safe while the buffer has room.
  template <typename T>
  void put(T value)
  {
    static_assert(std::is_arithmetic<T>::value, "numbers only");
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (size_t i = sizeof(T); i > 0; --i)
    {
      out_.push_back(bytes[i - 1]);
    }
  }

  /// Every element of an array, in order. Real-time safe while the buffer has room.
  template <typename T, size_t N>
  void put(const std::array<T, N>& values)
  {
    for (const T& v : values)
    {
      put(v);
    }
  }

  /// Raw bytes of a text, without length or terminator. Real-time safe while the buffer has room.
  void putText(std::string_view text)
  {
    out_.insert(out_.end(), text.begin(), text.end());
  }

private:
  std::vector<uint8_t>& out_;
};

/// Reads network byte order values from a byte range; a read past its end fails and leaves the value alone.
class WireReader
{
public:
  /// Reads data[0, size). Real-time safe.
  WireReader(const uint8_t* data, size_t size) : data_(data), size_(size)
  {
  }

  /// An integer or a double, big-endian. Real-time safe.
  template <typename T>
  bool get(T& value)
  {
    static_assert(std::is_arithmetic<T>::value, "numbers only");
    if (size_ - offset_ < sizeof(T))
    {
      return false;
    }
    uint8_t bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i)
    {
      bytes[sizeof(T) - 1 - i] = data_[offset_ + i];
    }
    std::memcpy(&value, bytes, sizeof(T));
    offset_ += sizeof(T);
    return true;
  }

  /// The bytes not read yet, as text. Real-time safe.
  std::string_view rest() const
  {
    return std::string_view(reinterpret_cast<const char*>(data_ + offset_), size_ - offset_);
  }

  /// Number of bytes not read yet. Real-time safe.
  size_t remaining() const
  {
    return size_ - offset_;
  }

private:
  const uint8_t* data_;
  size_t size_;
  size_t offset_ = 0;
};
}  // namespace kestrel_robot_sim

#endif
