#ifndef HARDWARE_INTERFACE_HARDWARE_INTERFACE_H
#define HARDWARE_INTERFACE_HARDWARE_INTERFACE_H

#include <exception>
#include <set>
#include <string>

namespace hardware_interface
{
/// Base of every interface a robot offers; records the resources that controllers claim through it.
class HardwareInterface
{
public:
  virtual ~HardwareInterface() = default;

  /// Marks a resource as claimed by the controller that is being set up.
  virtual void claim(std::string resource)
  {
    claims_.insert(resource);
  }

  /// The resources claimed since the last clearClaims().
  std::set<std::string> getClaims() const
  {
    return claims_;
  }

  /// Forgets every claim (done before each controller is set up).
  void clearClaims()
  {
    claims_.clear();
  }

protected:
  /// Names of the claimed resources.
  std::set<std::string> claims_;
};

/// Error raised by interfaces and handles for misuse (unknown resource, null data pointer).
class HardwareInterfaceException : public std::exception
{
public:
  /// Keeps a copy of the message.
  explicit HardwareInterfaceException(const std::string& message) : msg_(message)
  {
  }

  /// The message given at construction.
  const char* what() const noexcept override
  {
    return msg_.c_str();
  }

private:
  /// The message.
  std::string msg_;
};

}  // namespace hardware_interface

#endif  // HARDWARE_INTERFACE_HARDWARE_INTERFACE_H
