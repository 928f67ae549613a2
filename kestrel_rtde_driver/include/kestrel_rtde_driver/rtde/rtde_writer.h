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
/// connection is down; nothing is sent then. None is real-time safe: each waits until the control loop's thread
/// (or, without one, the caller) has sent its package.
class RTDEWriter
{
public:
  class Impl;
  explicit RTDEWriter(Impl& impl);
  virtual ~RTDEWriter() = default;

  /// Speed slider fraction, 0 to 1.
  virtual bool sendSpeedSlider(double speed_slider_fraction);
  /// Standard digital output 0 to 7.
  virtual bool sendStandardDigitalOutput(uint8_t output_pin, bool value);
  /// Configurable digital output 0 to 7.
  virtual bool sendConfigurableDigitalOutput(uint8_t output_pin, bool value);
  /// Tool digital output 0 or 1.
  virtual bool sendToolDigitalOutput(uint8_t output_pin, bool value);
  /// Standard analog output 0 or 1, as a fraction 0 to 1 of its range.
  virtual bool sendStandardAnalogOuput(uint8_t output_pin, double value);

private:
  Impl& impl_;
};
}  // namespace rtde_interface
}  // namespace kestrel_driver

#endif
