#ifndef KESTREL_RTDE_DRIVER_KESTREL_TOOL_COMMUNICATION_H
#define KESTREL_RTDE_DRIVER_KESTREL_TOOL_COMMUNICATION_H

#include <cstdint>
#include <set>
#include <stdexcept>

namespace kestrel_driver
{
/// Tool supply voltage in volts.
enum class ToolVoltage : int
{
  OFF = 0,
  _12V = 12,
  _24V = 24
};

/// Parity of the tool's serial line.
enum class Parity : int
{
  NONE = 0,
  ODD = 1,
  EVEN = 2
};

/// A value with fixed inclusive bounds.
template <class T>
class Limited
{
public:
  using Datatype = T;

  Limited() : data_(), lower_(), upper_()
  {
  }
  Limited(const T lower, const T upper) : data_(lower), lower_(lower), upper_(upper)
  {
  }

  /// Stores data when it lies within the bounds, throws otherwise.
  void setData(const T data)
  {
    if (lower_ <= data && data <= upper_)
    {
      data_ = data;
    }
    else
    {
      throw std::runtime_error("Given data is out of range");
    }
  }

  T getData() const
  {
    return data_;
  }

private:
  T data_;
  const T lower_;
  const T upper_;
};

/// Settings of the tool's serial communication, made before anything connects. Its getters are real-time safe,
/// its setters not: a refused value throws, allocating the text.
class ToolCommSetup
{
public:
  using StopBitsT = Limited<uint32_t>;
  using RxIdleCharsT = Limited<float>;
  using TxIdleCharsT = Limited<float>;

  ToolCommSetup();

  /// Throws std::runtime_error "Given data is out of range" for a value that is none of the enumerators.
  void setToolVoltage(const ToolVoltage tool_voltage)
  {
    if (tool_voltage != ToolVoltage::OFF && tool_voltage != ToolVoltage::_12V && tool_voltage != ToolVoltage::_24V)
    {
      throw std::runtime_error("Given data is out of range");
    }
    tool_voltage_ = tool_voltage;
  }
  ToolVoltage getToolVoltage() const
  {
    return tool_voltage_;
  }

  /// Throws std::runtime_error "Given data is out of range" for a value that is none of the enumerators.
  void setParity(const Parity parity)
  {
    if (parity != Parity::NONE && parity != Parity::ODD && parity != Parity::EVEN)
    {
      throw std::runtime_error("Given data is out of range");
    }
    parity_ = parity;
  }
  Parity getParity() const
  {
    return parity_;
  }

  /// Throws std::runtime_error naming the rate and the allowed ones for a rate not in baud_rates_.
  void setBaudRate(const uint32_t baud_rate);
  uint32_t getBaudRate() const
  {
    return baud_rate_;
  }

  void setStopBits(const StopBitsT::Datatype stop_bits)
  {
    stop_bits_.setData(stop_bits);
  }
  StopBitsT::Datatype getStopBits() const
  {
    return stop_bits_.getData();
  }

  void setRxIdleChars(const RxIdleCharsT::Datatype rx_idle_chars)
  {
    rx_idle_chars_.setData(rx_idle_chars);
  }
  RxIdleCharsT::Datatype getRxIdleChars() const
  {
    return rx_idle_chars_.getData();
  }

  void setTxIdleChars(const TxIdleCharsT::Datatype tx_idle_chars)
  {
    tx_idle_chars_.setData(tx_idle_chars);
  }
  TxIdleCharsT::Datatype getTxIdleChars() const
  {
    return tx_idle_chars_.getData();
  }

private:
  const std::set<uint32_t> baud_rates_;
  ToolVoltage tool_voltage_;
  Parity parity_;
  uint32_t baud_rate_;
  StopBitsT stop_bits_;
  RxIdleCharsT rx_idle_chars_;
  TxIdleCharsT tx_idle_chars_;
};
}  // namespace kestrel_driver

#endif
