#ifndef KESTREL_RTDE_DRIVER_RTDE_TEXT_MESSAGE_H
#define KESTREL_RTDE_DRIVER_RTDE_TEXT_MESSAGE_H

#include <kestrel_rtde_driver/deferred_log.h>
#include <kestrel_rtde_driver/rtde/packet_buffer.h>

namespace kestrel_driver
{
namespace rtde_interface
{
/// Logs the robot's text message in packet at its level, or that it was malformed and dropped. Real-time safe: the
/// line is deferred.
void logTextMessage(const PacketView& packet, DeferredLog& log);
}  // namespace rtde_interface
}  // namespace kestrel_driver

#endif
