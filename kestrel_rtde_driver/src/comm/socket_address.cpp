/*
 * Holds an IPv4 or IPv6 socket address with its length, made from a host name and port or from
 * either end of an open descriptor. A length of 0 marks an address that is not known; family()
 * turns it into AF_UNSPEC, and the other accessors branch on family() before they cast the storage
 * to the matching sockaddr type.
 */
#include <kestrel_rtde_driver/comm/socket_address.h>
#include <kestrel_rtde_driver/exceptions.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cstring>

namespace kestrel_driver
{
namespace comm
{
SocketAddress::SocketAddress() : storage_(), length_(0)
{
}

SocketAddress SocketAddress::resolve(const std::string& host, const uint16_t port)
{
  // IPv4 first: a name such as "localhost" often resolves to both, and robots listen on IPv4.
  int result = EAI_NONAME;
  // The first family that resolves wins, and only the first entry of its list is used. When both
  // fail, the message carries the IPv6 attempt's reason, because result is overwritten on each
  // pass.
  for (const int family : { AF_INET, AF_INET6 })
  {
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    result = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (result == 0 && found != nullptr)
    {
      SocketAddress address;
      std::memcpy(&address.storage_, found->ai_addr, found->ai_addrlen);
      address.length_ = found->ai_addrlen;
      freeaddrinfo(found);
      return address;
    }
  }
  throw KestrelException("Could not resolve the address " + host + ": " + gai_strerror(result));
}

SocketAddress SocketAddress::localOf(const int fd)
{
  return of(fd, getsockname);
}

SocketAddress SocketAddress::peerOf(const int fd)
{
  return of(fd, getpeername);
}

// Shared body of localOf() and peerOf(), which differ only in the system call that they pass in.
SocketAddress SocketAddress::of(const int fd, int (*get_name)(int, sockaddr*, socklen_t*))
{
  SocketAddress address;
  // The call reads length_ as the room available and overwrites it with the address's real size,
  // so it has to be set beforehand.
  address.length_ = sizeof(address.storage_);
  if (get_name(fd, reinterpret_cast<sockaddr*>(&address.storage_), &address.length_) != 0)
  {
    // Back to the unknown state, so that a failure does not leave the full storage size behind as
    // a length.
    address.length_ = 0;
  }
  return address;
}

// Changes a copy only; an address of unknown family comes back unchanged.
SocketAddress SocketAddress::withPort(const uint16_t port) const
{
  SocketAddress address(*this);
  if (family() == AF_INET)
  {
    reinterpret_cast<sockaddr_in*>(&address.storage_)->sin_port = htons(port);
  }
  else if (family() == AF_INET6)
  {
    reinterpret_cast<sockaddr_in6*>(&address.storage_)->sin6_port = htons(port);
  }
  return address;
}

// Ports are ignored. Two unknown addresses do not match, although their families are equal, and
// neither does an IPv4 address and its IPv6-mapped form.
bool SocketAddress::sameHost(const SocketAddress& other) const
{
  if (family() != other.family())
  {
    return false;
  }
  if (family() == AF_INET)
  {
    return reinterpret_cast<const sockaddr_in*>(&storage_)->sin_addr.s_addr ==
           reinterpret_cast<const sockaddr_in*>(&other.storage_)->sin_addr.s_addr;
  }
  if (family() == AF_INET6)
  {
    return std::memcmp(&reinterpret_cast<const sockaddr_in6*>(&storage_)->sin6_addr,
                       &reinterpret_cast<const sockaddr_in6*>(&other.storage_)->sin6_addr, sizeof(in6_addr)) == 0;
  }
  return false;
}

std::string SocketAddress::host() const
{
  // Stays empty for an unknown family; INET6_ADDRSTRLEN is large enough for the IPv4 text too.
  char text[INET6_ADDRSTRLEN] = "";
  if (family() == AF_INET)
  {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&storage_)->sin_addr, text, sizeof(text));
  }
  else if (family() == AF_INET6)
  {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&storage_)->sin6_addr, text, sizeof(text));
  }
  return text;
}

uint16_t SocketAddress::port() const
{
  if (family() == AF_INET)
  {
    return ntohs(reinterpret_cast<const sockaddr_in*>(&storage_)->sin_port);
  }
  if (family() == AF_INET6)
  {
    return ntohs(reinterpret_cast<const sockaddr_in6*>(&storage_)->sin6_port);
  }
  return 0;
}

std::string SocketAddress::toString() const
{
  const std::string port_text = ":" + std::to_string(port());
  return family() == AF_INET6 ? "[" + host() + "]" + port_text : host() + port_text;
}

const sockaddr* SocketAddress::get() const
{
  return reinterpret_cast<const sockaddr*>(&storage_);
}

socklen_t SocketAddress::length() const
{
  return length_;
}

int SocketAddress::family() const
{
  return length_ == 0 ? AF_UNSPEC : storage_.ss_family;
}
}  // namespace comm
}  // namespace kestrel_driver
