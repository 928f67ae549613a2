/*
 * Checks the limits on the settings for the tool's serial connection. Limited holds a value
 * between two bounds that are themselves allowed, and ToolCommSetup applies such bounds to its
 * stop bits and idle times, while its baud rate must come from a fixed list. A refused value
 * throws std::runtime_error, and where the value is read back afterwards, the last accepted one
 * must still be there. The bounds are probed with the nearest representable neighbour, so a
 * comparison that is off by the smallest step is noticed.
 */
#include <kestrel_rtde_driver/kestrel/tool_communication.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using kestrel_driver::Limited;
using kestrel_driver::Parity;
using kestrel_driver::ToolCommSetup;
using kestrel_driver::ToolVoltage;

namespace
{
/// Every value of accepted is stored, every value of refused throws the fixed text and leaves the value alone.
template <typename T>
void expectBounds(Limited<T>& limited, const std::vector<T>& accepted, const std::vector<T>& refused)
{
  for (const T value : accepted)
  {
    limited.setData(value);
    EXPECT_EQ(limited.getData(), value);
  }
  // The last accepted value is what every refusal must leave in place, so the order of the
  // accepted list matters: with 1, 40 and 1.5 it is 1.5.
  const T kept = limited.getData();
  for (const T value : refused)
  {
    try
    {
      limited.setData(value);
      // Reached only if setData did not throw. It records the failure and goes on, so the
      // remaining values are tested too.
      ADD_FAILURE() << "accepted " << value;
    }
    catch (const std::runtime_error& e)
    {
      EXPECT_STREQ(e.what(), "Given data is out of range");
    }
    EXPECT_EQ(limited.getData(), kept) << "after refusing " << value;
  }
}
}  // namespace

TEST(Limited, acceptsBothBoundsAndRefusesWhatLiesJustBeyond)
{
  Limited<uint32_t> stop_bits(1, 2);
  // 0 and 3 are the direct neighbours of the range; the largest uint32_t would pass if the check
  // were done on a signed number.
  expectBounds<uint32_t>(stop_bits, { 1, 2 }, { 0, 3, std::numeric_limits<uint32_t>::max() });

  Limited<float> idle(1.0f, 40.0f);
  expectBounds<float>(idle, { 1.0f, 40.0f, 1.5f },
                      { std::nextafter(1.0f, 0.0f), std::nextafter(40.0f, 41.0f), -1.0f,
                        std::numeric_limits<float>::infinity() });
}

TEST(Limited, refusesNaN)
{
  Limited<float> idle(0.0f, 40.0f);
  idle.setData(3.5f);
  // NaN compares false with both bounds, so a check that only asks whether a value is below or
  // above them would accept it.
  EXPECT_THROW(idle.setData(std::numeric_limits<float>::quiet_NaN()), std::runtime_error);
  EXPECT_EQ(idle.getData(), 3.5f);
}

TEST(ToolCommSetup, hasTheDocumentedDefaults)
{
  const ToolCommSetup setup;
  EXPECT_EQ(setup.getToolVoltage(), ToolVoltage::OFF);
  EXPECT_EQ(setup.getParity(), Parity::ODD);
  EXPECT_EQ(setup.getBaudRate(), 115200u);
  EXPECT_EQ(setup.getStopBits(), 1u);
  EXPECT_EQ(setup.getRxIdleChars(), 1.5f);
  EXPECT_EQ(setup.getTxIdleChars(), 3.5f);
}

TEST(ToolCommSetup, settersKeepTheBoundsOfTheirFields)
{
  struct Case
  {
    const char* setter;
    std::function<void(ToolCommSetup&)> set;
    bool accepted;
  };
  // The lower bounds differ: receiving starts at 1.0, sending at 0.0. The negative denorm_min is
  // the float closest to zero from below, so even that must be refused.
  const std::vector<Case> cases{
    { "stop bits 1", [](ToolCommSetup& s) { s.setStopBits(1); }, true },
    { "stop bits 2", [](ToolCommSetup& s) { s.setStopBits(2); }, true },
    { "stop bits 0", [](ToolCommSetup& s) { s.setStopBits(0); }, false },
    { "stop bits 3", [](ToolCommSetup& s) { s.setStopBits(3); }, false },
    { "rx idle 1.0", [](ToolCommSetup& s) { s.setRxIdleChars(1.0f); }, true },
    { "rx idle 40.0", [](ToolCommSetup& s) { s.setRxIdleChars(40.0f); }, true },
    { "rx idle below 1.0", [](ToolCommSetup& s) { s.setRxIdleChars(std::nextafter(1.0f, 0.0f)); }, false },
    { "rx idle above 40.0", [](ToolCommSetup& s) { s.setRxIdleChars(std::nextafter(40.0f, 41.0f)); }, false },
    { "tx idle 0.0", [](ToolCommSetup& s) { s.setTxIdleChars(0.0f); }, true },
    { "tx idle 40.0", [](ToolCommSetup& s) { s.setTxIdleChars(40.0f); }, true },
    { "tx idle below 0.0", [](ToolCommSetup& s) { s.setTxIdleChars(-std::numeric_limits<float>::denorm_min()); },
      false },
    { "tx idle above 40.0", [](ToolCommSetup& s) { s.setTxIdleChars(std::nextafter(40.0f, 41.0f)); }, false },
  };
  for (const Case& c : cases)
  {
    // A fresh setup for each case, so none depends on what an earlier one stored.
    ToolCommSetup setup;
    if (c.accepted)
    {
      EXPECT_NO_THROW(c.set(setup)) << c.setter;
    }
    else
    {
      EXPECT_THROW(c.set(setup), std::runtime_error) << c.setter;
    }
  }
}

TEST(ToolCommSetup, takesOnlyTheSupportedBaudRates)
{
  ToolCommSetup setup;
  for (const uint32_t rate : { 9600u, 19200u, 38400u, 57600u, 115200u, 1000000u, 2000000u, 5000000u })
  {
    setup.setBaudRate(rate);
    EXPECT_EQ(setup.getBaudRate(), rate);
  }
  // 9601 is one off a supported rate and 4800 and 10000000 lie outside the list, so neither
  // rounding nor a plain range check would do.
  for (const uint32_t rate : { 0u, 4800u, 9601u, 10000000u })
  {
    try
    {
      setup.setBaudRate(rate);
      ADD_FAILURE() << "accepted " << rate;
    }
    catch (const std::runtime_error& e)
    {
      const std::string text = e.what();
      EXPECT_NE(text.find(std::to_string(rate) + " is not supported"), std::string::npos) << text;
      // The message must name the supported rates in full and in ascending order, so adding a rate
      // means changing this text as well.
      EXPECT_NE(text.find("9600, 19200, 38400, 57600, 115200, 1000000, 2000000, 5000000"), std::string::npos) << text;
    }
    // The last rate accepted by the loop above, untouched by the refusals.
    EXPECT_EQ(setup.getBaudRate(), 5000000u);
  }
}
