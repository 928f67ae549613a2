#ifndef HARDWARE_INTERFACE_INTERNAL_DEMANGLE_SYMBOL_H
#define HARDWARE_INTERFACE_INTERNAL_DEMANGLE_SYMBOL_H

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <string>
#include <typeinfo>

namespace hardware_interface
{
namespace internal
{
/// The readable form of a mangled symbol, or the symbol itself if it does not demangle.
inline std::string demangleSymbol(const char* name)
{
  int status = 0;
  const std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                         std::free);
  return (status == 0 && demangled) ? std::string(demangled.get()) : std::string(name);
}

/// The fully qualified name of the type T.
template <class T>
inline std::string demangledTypeName()
{
  return demangleSymbol(typeid(T).name());
}

/// The fully qualified name of the most derived type of value (its static type unless T is polymorphic).
template <class T>
inline std::string demangledTypeName(const T& value)
{
  return demangleSymbol(typeid(value).name());
}

}  // namespace internal
}  // namespace hardware_interface

#endif  // HARDWARE_INTERFACE_INTERNAL_DEMANGLE_SYMBOL_H
