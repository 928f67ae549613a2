#ifndef KESTREL_RTDE_DRIVER_RTDE_DATA_PACKAGE_H
#define KESTREL_RTDE_DRIVER_RTDE_DATA_PACKAGE_H

#include <kestrel_rtde_driver/types.h>

#include <boost/variant.hpp>

#include <atomic>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace kestrel_driver
{
namespace rtde_interface
{
/// One value of a sample; the alternative follows the type that the robot declared for the field.
using DataVariant = boost::variant<bool, uint8_t, uint32_t, uint64_t, int32_t, double, vector3d_t, vector6d_t,
                                   vector6int32_t, vector6uint32_t, std::string>;

/// One RTDE output sample: typed values by field. A field is found by name once (indexOf) and then read by its
/// index, which holds for every package with the same fields in the same order; the driver fills one package
/// in place for every sample, so reading by index involves no string and no allocation.
class DataPackage
{
public:
  /// Where a field is in the package.
  using Index = size_t;
  /// The index of a field that the package does not hold.
  static constexpr Index kAbsent = SIZE_MAX;

  /// A package without fields; setData adds them. Real-time safe.
  DataPackage() = default;
  /// A package of these fields, in this order, each holding false until set. Not real-time safe: allocates.
  explicit DataPackage(const std::vector<std::string>& names)
  {
    for (const std::string& name : names)
    {
      add(name, false);
    }
  }

  /// The index of the field name, or kAbsent. Real-time safe, but a look-up by name: find indices once.
  Index indexOf(const std::string& name) const
  {
    const auto it = indices_.find(name);
    return it == indices_.end() ? kAbsent : it->second;
  }

  /// False, with val untouched, when the field is absent; boost::bad_get when it holds another type than T.
  /// Real-time safe while the type matches.
  template <typename T>
  bool getData(const Index index, T& val) const
  {
    if (index >= values_.size())
    {
      return false;
    }
    val = boost::strict_get<T>(values_[index]);
    return true;
  }

  template <typename T>
  bool getData(const std::string& name, T& val) const
  {
    return getData(indexOf(name), val);
  }

  /// As above, into the low N bits of val; higher bits of the field are dropped. Real-time safe by index.
  template <typename T, size_t N>
  bool getData(const Index index, std::bitset<N>& val) const
  {
    T bits;
    if (!getData(index, bits))
    {
      return false;
    }
    val = std::bitset<N>(static_cast<unsigned long long>(bits));
    return true;
  }

  template <typename T, size_t N>
  bool getData(const std::string& name, std::bitset<N>& val) const
  {
    return getData<T, N>(indexOf(name), val);
  }

  /// Replaces the value at index, which must be below size(). Real-time safe: no allocation for the fixed-size
  /// types.
  void setData(const Index index, const DataVariant& val)
  {
    values_[index] = val;
  }

  /// Sets or replaces one field, adding it at the end when absent. Not real-time safe: allocates.
  template <typename T>
  void setData(const std::string& name, const T& val)
  {
    const Index index = indexOf(name);
    if (index == kAbsent)
    {
      add(name, val);
    }
    else
    {
      values_[index] = val;
    }
  }

  /// Number of fields held. Real-time safe.
  size_t size() const
  {
    return values_.size();
  }

  /// Names the fields and their order: it changes whenever a field is added, and packages made apart never
  /// share one, so indices found in a package hold for every package of the same layout (copies included).
  /// Real-time safe.
  uint64_t layout() const
  {
    return layout_;
  }

private:
  static uint64_t newLayout()
  {
    static std::atomic<uint64_t> last{ 0 };
    return ++last;
  }

  void add(const std::string& name, const DataVariant& val)
  {
    indices_.emplace(name, values_.size());
    values_.push_back(val);
    layout_ = newLayout();
  }

  uint64_t layout_ = newLayout();

  std::unordered_map<std::string, Index> indices_;
  std::vector<DataVariant> values_;
};
}  // namespace rtde_interface
}  // namespace kestrel_driver

#endif
