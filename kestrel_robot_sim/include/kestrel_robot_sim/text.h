#ifndef KESTREL_ROBOT_SIM_TEXT_H
#define KESTREL_ROBOT_SIM_TEXT_H

#include <kestrel_robot_sim/arm.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel_robot_sim
{
/// The whole text as a finite double; false for anything else (empty, trailing characters, inf, nan). Real-time safe.
bool parseDouble(std::string_view text, double& value);

/// The whole text as a decimal integer within [min, max]. Real-time safe.
bool parseInteger(std::string_view text, int64_t min, int64_t max, int64_t& value);

/// The whole text as an unsigned decimal integer. Real-time safe.
bool parseUnsigned(std::string_view text, uint64_t& value);

/// Exactly six comma separated finite numbers. Not real-time safe (allocates).
bool parseJoints(std::string_view text, Joints& q);

/// The pieces of text between separators (an empty text gives one empty piece). Not real-time safe (allocates).
std::vector<std::string_view> split(std::string_view text, char separator);

/// Text without leading and trailing spaces, tabs and carriage returns. Real-time safe.
std::string_view trim(std::string_view text);

/// The shortest decimal form that reads back as the same double. Not real-time safe (allocates).
std::string formatDouble(double value);

/// Six numbers joined by commas, each as formatDouble writes it. Not real-time safe (allocates).
std::string formatJoints(const Joints& q);
}  // namespace kestrel_robot_sim

#endif
