#ifndef KESTREL_RTDE_DRIVER_KESTREL_PROGRAM_STOP_H
#define KESTREL_RTDE_DRIVER_KESTREL_PROGRAM_STOP_H

namespace kestrel_driver
{
/// How the control program's command connection last ended.
enum class ProgramStop
{
  NONE,            ///< It has not ended since the program last connected (or no program has connected yet).
  ENDED_ON_ROBOT,  ///< The robot closed it: the program ended there (stop, watchdog, end frame).
  CONNECTION_LOST  ///< It broke: a socket error, a reset, or a frame that could not be sent.
};
}  // namespace kestrel_driver

#endif
