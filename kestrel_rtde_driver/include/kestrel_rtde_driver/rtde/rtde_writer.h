#ifndef KESTREL_RTDE_DRIVER_RTDE_RTDE_WRITER_H
#define KESTREL_RTDE_DRIVER_RTDE_RTDE_WRITER_H

#include <cstdint>
#include <memory>

namespace kestrel_driver
{
namespace rtde_interface
{
/// Sends RTDE input packages (speed slider, outputs) to the robot. Safe to call from several threads at once;
/// while the control loop reads samples, the packages go out from its thread, before its next wait for a sample.
/// Each operation returns true when its package was sent, false for an out-of-range value or when the
/// connection is down; nothing is sent then.
class RTDEWriter
{
public:
  class Impl;
  explicit RTDEWriter(Impl& impl);

  /// Speed slider fraction, 0 to 1.
  bool sendSpeedSlider(double speed_slider_fraction);
  /// Standard digital output 0 to 7.
  bool sendStandardDigitalOutput(uint8_t output_pin, bool value);
  /// Configurable digital output 0 to 7.
  bool sendConfigurableDigitalOutput(uint8_t output_pin, bool value);
  /// Tool digital output 0 or 1.
  bool sendToolDigitalOutput(uint8_t output_pin, bool value);
  /// Standard analog output 0 or 1, as a fraction 0 to 1 of its range.
  bool sendStandardAnalogOuput(uint8_t output_pin, double value);

private:
  Impl& impl_;
};
}  // namespace rtde_interface
}  // namespace kestrel_driver

#endif
