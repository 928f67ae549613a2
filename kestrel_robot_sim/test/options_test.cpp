/*
 * Pins down how command line arguments become an Options value: what holds without arguments, how
 * accepted values are stored, and that a refused argument raises std::invalid_argument.
 * Calibrations are compared through their checksums, so one number stands for the whole set.
 */
#include <kestrel_robot_sim/options.h>

#include <gtest/gtest.h>

using namespace kestrel_robot_sim;

TEST(Options, DefaultsWithoutArguments)
{
  const Options o = parseOptions({});
  EXPECT_EQ("127.0.0.1", o.address);
  EXPECT_EQ(41010, o.rtde_port);
  EXPECT_EQ(41011, o.script_port);
  EXPECT_EQ(41012, o.dashboard_port);
  EXPECT_EQ(0.0, o.force_rate);
  EXPECT_EQ((std::array<uint32_t, 3>{ 5, 9, 0 }), o.version);
  EXPECT_EQ(kDefaultInitialJoints, o.initial_joints);
  EXPECT_EQ(0.0, o.payload_kg);
  EXPECT_FALSE(o.seed.has_value());
  EXPECT_TRUE(o.latency_log.empty());
  EXPECT_FALSE(o.start_powered_off);
  EXPECT_EQ(calibrationChecksum(nominalCalibration()), calibrationChecksum(o.calibration));
}

TEST(Options, EveryOptionInBothSpellings)
{
  for (const bool joined : { false, true })
  {
    // Several values sit on the edge of their range, such as ports 1 and 65535, or the seed
    // 18446744073709551615, which is the largest 64-bit number and would be lost in a signed or
    // floating-point conversion.
    const std::vector<std::pair<std::string, std::string>> pairs = {
      { "--address", "127.0.6.3" },   { "--rtde-port", "1" },          { "--script-port", "65535" },
      { "--dashboard-port", "5000" }, { "--force-rate", "5000" },      { "--version", "3.14.1" },
      { "--initial-joints", "0,1,-2,3.5,-6.28,6.28" },                 { "--payload", "2.5" },
      { "--seed", "18446744073709551615" },                            { "--latency-log", "/tmp/l.txt" },
      { "--start-mode", "power_off" },  { "--serial-number", "7" },
    };
    // ROS launch tools append arguments of this form to a node's command line, so they have to be
    // passed over, whereas the plain word "stray" is refused further down.
    std::vector<std::string> args = { "__name:=sim", "__log:=/tmp/x.log" };
    for (const auto& p : pairs)
    {
      // The joined spelling is one argument, "--payload=2.5"; the other is two, "--payload" and
      // "2.5".
      if (joined)
      {
        args.push_back(p.first + "=" + p.second);
      }
      else
      {
        args.insert(args.end(), { p.first, p.second });
      }
    }
    const Options o = parseOptions(args);
    EXPECT_EQ("127.0.6.3", o.address);
    EXPECT_EQ(1, o.rtde_port);
    EXPECT_EQ(65535, o.script_port);
    EXPECT_EQ(5000, o.dashboard_port);
    EXPECT_EQ(5000.0, o.force_rate);
    EXPECT_EQ((std::array<uint32_t, 3>{ 3, 14, 1 }), o.version);
    EXPECT_EQ((Joints{ 0, 1, -2, 3.5, -6.28, 6.28 }), o.initial_joints);
    EXPECT_EQ(2.5, o.payload_kg);
    EXPECT_EQ(UINT64_MAX, o.seed.value());
    EXPECT_EQ("/tmp/l.txt", o.latency_log);
    EXPECT_TRUE(o.start_powered_off);
    // The serial number is not kept as such here; it shows as the calibration seeded with 7.
    EXPECT_EQ(calibrationChecksum(seededCalibration(7)), calibrationChecksum(o.calibration));
  }
}

TEST(Options, BadValuesAreRefusedNamingTheOption)
{
  // The first argument of each case is the text the message must contain. In the last case that is
  // --serial-number, so a complaint that mentions just the unreadable calibration file would not
  // pass.
  const std::vector<std::vector<std::string>> cases = {
    { "--address", "localhost" },  { "--address", "127.0.0.256" },    { "--rtde-port", "0" },
    { "--script-port", "65536" },  { "--dashboard-port", "12ab" },     { "--force-rate", "0" },
    { "--force-rate", "20001" },   { "--force-rate", "nan" },          { "--version", "5.9" },
    { "--version", "5.9.0.1" },    { "--version", "5.-1.0" },          { "--initial-joints", "0,0,0,0,0" },
    { "--initial-joints", "0,0,0,0,0,7" }, { "--initial-joints", "0,0,0,0,0,inf" },
    { "--payload", "-1" },         { "--seed", "-3" },                 { "--speed", "1" },
    { "--payload" },               { "stray" },                        { "--latency-log", "" },
    { "--start-mode", "off" },     { "--serial-number", "1e3" },      { "--calibration", "/nonexistent/k.yaml" },
    { "--serial-number", "1", "--calibration", "/nonexistent/k.yaml" },
  };
  for (const auto& args : cases)
  {
    try
    {
      parseOptions(args);
      // Reached when nothing was thrown. It records the failure and lets the remaining cases run.
      ADD_FAILURE() << args[0] << " accepted";
    }
    catch (const std::invalid_argument& e)
    {
      EXPECT_NE(std::string::npos, std::string(e.what()).find(args[0])) << e.what();
    }
  }
}
