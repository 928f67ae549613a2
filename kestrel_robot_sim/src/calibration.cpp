/*
 * Produces the joint geometry of the arm from one of three sources: the nominal DH table, that
 * table with small deviations drawn from a serial number, or a text file. The seeded form starts
 * from the nominal one and keeps its generator state in a local variable, so a serial number gives
 * the same arm on each call. The file form takes nothing partial and throws std::invalid_argument
 * instead. A checksum over the bits of a calibration tells two of them apart in a short text.
 */
#include <kestrel_robot_sim/calibration.h>
#include <kestrel_robot_sim/text.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>

namespace kestrel_robot_sim
{
namespace
{
/// splitmix64: a small generator whose sequence is fixed by its seed on every platform.
uint64_t nextRandom(uint64_t& state)
{
  uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

/// Uniform in [-1, 1).
double symmetricUnit(uint64_t& state)
{
  // The shift leaves 53 bits, as many as a double holds exactly; times 2^-52 they span [0, 2). A
  // shifted draw of 2^52 gives 0.0, the largest one 1 - 2^-52.
  return static_cast<double>(nextRandom(state) >> 11) * 0x1.0p-52 - 1.0;
}

/// The six numbers of "[v, v, v, v, v, v]", or nothing.
std::optional<Joints> flowList(std::string_view text)
{
  text = trim(text);
  // The size test comes first: front() needs a character, and a lone "[" must not pass for both
  // brackets.
  if (text.size() < 2 || text.front() != '[' || text.back() != ']')
  {
    return std::nullopt;
  }
  // A trailing comma gives an empty seventh piece, so "[1,2,3,4,5,6,]" fails the count below.
  const auto items = split(text.substr(1, text.size() - 2), ',');
  Joints values{};
  if (items.size() != values.size())
  {
    return std::nullopt;
  }
  for (size_t i = 0; i < values.size(); ++i)
  {
    if (!parseDouble(trim(items[i]), values[i]))
    {
      return std::nullopt;
    }
  }
  return values;
}
}  // namespace

Calibration nominalCalibration()
{
  Calibration calibration{};
  for (size_t i = 0; i < kJointCount; ++i)
  {
    calibration[i] = { kDhParameters[i].d, kDhParameters[i].a, kDhParameters[i].alpha, 0.0 };
  }
  return calibration;
}

Calibration seededCalibration(const uint64_t serial_number)
{
  // The order of the draws is part of the result: the first joint takes draws 1 to 3, the next 4
  // to 6. Another draw or another order changes the arm of each serial number. alpha stays
  // nominal.
  uint64_t state = serial_number;
  Calibration calibration = nominalCalibration();
  for (CalibratedJoint& joint : calibration)
  {
    joint.d += kLengthDeviation * symmetricUnit(state);
    joint.a += kLengthDeviation * symmetricUnit(state);
    joint.theta_offset += kZeroDeviation * symmetricUnit(state);
  }
  return calibration;
}

Calibration readCalibrationFile(const std::string& path)
{
  std::ifstream file(path);
  if (!file)
  {
    throw std::invalid_argument("cannot read the kinematics file " + path);
  }
  // The position in this table matters: found uses the same index, and entries from 2 on are
  // checked as angles, those before as lengths.
  const std::pair<const char*, double CalibratedJoint::*> keys[] = {
    { "d", &CalibratedJoint::d },
    { "a", &CalibratedJoint::a },
    { "alpha", &CalibratedJoint::alpha },
    { "theta_offset", &CalibratedJoint::theta_offset },
  };
  Calibration calibration{};
  bool found[4] = {};
  std::string line;
  for (size_t number = 1; std::getline(file, line); ++number)
  {
    // Without a "#", find gives npos and substr keeps the whole line.
    const std::string_view content = trim(std::string_view(line).substr(0, line.find('#')));
    const size_t colon = content.find(':');
    // A line without a colon or with an unknown key is passed over without an error.
    for (size_t k = 0; k < 4 && colon != std::string_view::npos; ++k)
    {
      if (trim(content.substr(0, colon)) != keys[k].first)
      {
        continue;
      }
      const auto values = flowList(content.substr(colon + 1));
      const std::string where = path + ":" + std::to_string(number) + ": " + keys[k].first;
      if (!values)
      {
        throw std::invalid_argument(where + " needs six numbers: [v, v, v, v, v, v]");
      }
      if (found[k])
      {
        throw std::invalid_argument(where + " given twice");
      }
      found[k] = true;
      const bool angle = k >= 2;
      for (size_t i = 0; i < kJointCount; ++i)
      {
        // The limits themselves are allowed: a length of exactly 2.0 passes.
        if (std::abs((*values)[i]) > (angle ? kPi : 2.0))
        {
          throw std::invalid_argument(where + " of joint " + std::to_string(i + 1) + " lies outside " +
                                      (angle ? "+-pi rad" : "+-2 m"));
        }
        calibration[i].*keys[k].second = (*values)[i];
      }
    }
  }
  for (size_t k = 0; k < 4; ++k)
  {
    if (!found[k])
    {
      throw std::invalid_argument("the kinematics file " + path + " has no " + keys[k].first);
    }
  }
  return calibration;
}

std::string calibrationChecksum(const Calibration& calibration)
{
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (const CalibratedJoint& joint : calibration)
  {
    for (const double value : { joint.d, joint.a, joint.alpha, joint.theta_offset })
    {
      uint64_t bits = 0;
      std::memcpy(&bits, &value, sizeof bits);
      // Bytes go into the FNV-1a hash from the most significant down, so the byte order of the
      // machine does not change the checksum.
      for (int shift = 56; shift >= 0; shift -= 8)
      {
        hash = (hash ^ ((bits >> shift) & 0xff)) * 0x100000001b3ULL;
      }
    }
  }
  static const char kDigits[] = "0123456789abcdef";
  std::string text(16, '0');
  for (size_t i = 0; i < text.size(); ++i)
  {
    // The highest four bits come first: i = 0 shifts by 60, i = 15 by 0.
    text[i] = kDigits[(hash >> (60 - 4 * i)) & 0xf];
  }
  return text;
}
}  // namespace kestrel_robot_sim
