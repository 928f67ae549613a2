#ifndef KESTREL_RTDE_DRIVER_COMM_WAIT_INTERRUPT_H
#define KESTREL_RTDE_DRIVER_COMM_WAIT_INTERRUPT_H

#include <kestrel_rtde_driver/exceptions.h>

#include <string>

namespace kestrel_driver
{
namespace comm
{
/// Ends every wait of the library at once and for good, for a process that is going down: connecting, the
/// handshake, script sending and reconnecting give up instead of waiting out their time-outs. Safe to call
/// from a signal handler and from any thread. Real-time safe.
void interruptWaits();
/// Whether interruptWaits was called. Real-time safe.
bool waitsInterrupted();
/// A descriptor that polls readable once waits are interrupted. Real-time safe.
int waitInterruptFd();

/// A wait of the library ended by interruptWaits.
class WaitInterrupted : public KestrelException
{
public:
  explicit WaitInterrupted(const std::string& what_arg) : std::runtime_error(what_arg), KestrelException(what_arg)
  {
  }
};
}  // namespace comm
}  // namespace kestrel_driver

#endif
