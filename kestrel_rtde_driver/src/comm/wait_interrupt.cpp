#include <kestrel_rtde_driver/comm/wait_interrupt.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>

namespace kestrel_driver
{
namespace comm
{
namespace
{
// Created when the library loads, so that the first use may come from a signal handler.
const int g_interrupt_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
std::atomic<bool> g_interrupted{ false };
}  // namespace

void interruptWaits()
{
  g_interrupted.store(true);
  const uint64_t one = 1;
  // The counter only needs to be non-zero; the result does not matter.
  const ssize_t written = ::write(g_interrupt_fd, &one, sizeof(one));
  static_cast<void>(written);
}

bool waitsInterrupted()
{
  return g_interrupted.load();
}

int waitInterruptFd()
{
  return g_interrupt_fd;
}
}  // namespace comm
}  // namespace kestrel_driver
