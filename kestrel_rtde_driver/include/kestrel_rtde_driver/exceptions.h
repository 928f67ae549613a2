#ifndef KESTREL_RTDE_DRIVER_EXCEPTIONS_H
#define KESTREL_RTDE_DRIVER_EXCEPTIONS_H

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kestrel_driver
{
/// Any failure of the robot connection that the library reports. None of these is real-time safe to make or
/// throw: each allocates its text; their accessors are.
class KestrelException : virtual public std::runtime_error
{
public:
  explicit KestrelException(const std::string& what_arg) : std::runtime_error(what_arg)
  {
  }
};

/// The output recipe lacks a field that the library's user reads, or the robot answered one with another type
/// than the user reads: no sample could be read, so the connection is not used.
class RecipeMismatch : public KestrelException
{
public:
  explicit RecipeMismatch(const std::string& what_arg) : std::runtime_error(what_arg), KestrelException(what_arg)
  {
  }
};

/// The robot refused the protocol version that the library speaks.
class VersionMismatch : public KestrelException
{
public:
  VersionMismatch(const std::string& text, uint32_t version_required, uint32_t version_actual)
    : std::runtime_error(text)
    , KestrelException(text)
    , version_required_(version_required)
    , version_actual_(version_actual)
    , text_(text)
  {
  }

  const char* what() const noexcept override
  {
    return text_.c_str();
  }

  /// The version that the library needs.
  uint32_t versionRequired() const
  {
    return version_required_;
  }
  /// The version that the robot offers.
  uint32_t versionActual() const
  {
    return version_actual_;
  }

private:
  uint32_t version_required_;
  uint32_t version_actual_;
  std::string text_;
};

/// Tool communication was asked for on a controller that cannot offer it.
class ToolCommNotAvailable : public VersionMismatch
{
public:
  ToolCommNotAvailable(const std::string& text, uint32_t version_required, uint32_t version_actual)
    : std::runtime_error(text), VersionMismatch(text, version_required, version_actual)
  {
  }
};
}  // namespace kestrel_driver

#endif
