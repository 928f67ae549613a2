#ifndef KESTREL_RTDE_DRIVER_ROS_FRAME_PREFIX_H
#define KESTREL_RTDE_DRIVER_ROS_FRAME_PREFIX_H

#include <string>

namespace kestrel_driver
{
/// Why prefix cannot begin a TF frame name, or an empty string when it can. The empty prefix is valid; others
/// hold only letters, digits and "_", "-", ".", "/", and do not start with "/" (tf2 refuses such frame names).
/// Not real-time safe: allocates the text.
std::string framePrefixError(const std::string& prefix);
}  // namespace kestrel_driver

#endif
