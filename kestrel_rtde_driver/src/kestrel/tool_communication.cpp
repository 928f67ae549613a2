/*
 * Holds the serial settings and voltage for the tool connector, starting from defaults and
 * accepting only listed baud rates.
 */
#include <kestrel_rtde_driver/kestrel/tool_communication.h>

#include <string>

namespace kestrel_driver
{
ToolCommSetup::ToolCommSetup()
  : baud_rates_{ 9600, 19200, 38400, 57600, 115200, 1000000, 2000000, 5000000 }
  , tool_voltage_(ToolVoltage::OFF)
  , parity_(Parity::ODD)
  , baud_rate_(115200)
  , stop_bits_(1, 2)
  , rx_idle_chars_(1.0f, 40.0f)
  , tx_idle_chars_(0.0f, 40.0f)
{
  // The starting values lie inside the pairs given above: 1 in 1 to 2, 1.5 in 1 to 40, 3.5 in 0 to
  // 40.
  setStopBits(1);
  setRxIdleChars(1.5f);
  setTxIdleChars(3.5f);
}

void ToolCommSetup::setBaudRate(const uint32_t baud_rate)
{
  // Throws before the assignment, so a refused rate such as 14400 leaves the previous one in
  // force.
  if (baud_rates_.count(baud_rate) == 0)
  {
    std::string allowed;
    for (const uint32_t rate : baud_rates_)
    {
      allowed += (allowed.empty() ? "" : ", ") + std::to_string(rate);
    }
    throw std::runtime_error("Tool baud rate " + std::to_string(baud_rate) + " is not supported; allowed are " +
                             allowed);
  }
  baud_rate_ = baud_rate;
}
}  // namespace kestrel_driver
