#ifndef KESTREL_RTDE_DRIVER_RTDE_DATA_PACKAGE_H
#define KESTREL_RTDE_DRIVER_RTDE_DATA_PACKAGE_H

#include <kestrel_rtde_driver/types.h>

#include <boost/variant.hpp>

#include <bitset>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace kestrel_driver
{
namespace rtde_interface
{
/// One value of a sample; the alternative follows the type that the robot declared for the field.
using DataVariant = boost::variant<bool, uint8_t, uint32_t, uint64_t, int32_t, double, vector3d_t, vector6d_t,
                                   vector6int32_t, vector6uint32_t, std::string>;

/// One RTDE output sample: field name to typed value.
class DataPackage
{
public:
  /// False, with val untouched, when the field is absent; boost::bad_get when it holds another type than T.
  template <typename T>
  bool getData(const std::string& name, T& val) const
  {
    const auto it = data_.find(name);
    if (it == data_.end())
    {
      return false;
    }
    val = boost::strict_get<T>(it->second);
    return true;
  }

  /// As above, into the low N bits of val; higher bits of the field are dropped.
  template <typename T, size_t N>
  bool getData(const std::string& name, std::bitset<N>& val) const
  {
    const auto it = data_.find(name);
    if (it == data_.end())
    {
      return false;
    }
    val = std::bitset<N>(static_cast<unsigned long long>(boost::strict_get<T>(it->second)));
    return true;
  }

  /// Sets or replaces one field.
  template <typename T>
  void setData(const std::string& name, const T& val)
  {
    data_[name] = val;
  }

  /// Number of fields held.
  size_t size() const
  {
    return data_.size();
  }

private:
  std::unordered_map<std::string, DataVariant> data_;
};
}  // namespace rtde_interface
}  // namespace kestrel_driver

#endif
