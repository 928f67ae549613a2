#ifndef KESTREL_RTDE_DRIVER_TEST_ROS_EXPOSED_HARDWARE_INTERFACE_H
#define KESTREL_RTDE_DRIVER_TEST_ROS_EXPOSED_HARDWARE_INTERFACE_H

#include <kestrel_rtde_driver/ros/hardware_interface.h>

namespace kestrel_driver
{
/// The hardware interface with its state and protected steps open to tests.
class ExposedHardwareInterface : public HardwareInterface
{
public:
  using HardwareInterface::HardwareInterface;

  using HardwareInterface::commandCallback;
  using HardwareInterface::extractToolPose;
  using HardwareInterface::publishIOData;
  using HardwareInterface::publishPose;
  using HardwareInterface::publishToolData;
  using HardwareInterface::setIO;
  using HardwareInterface::setSpeedSlider;
  using HardwareInterface::stopControl;
  using HardwareInterface::transformForceTorque;

  using HardwareInterface::actual_dig_in_bits_;
  using HardwareInterface::actual_dig_out_bits_;
  using HardwareInterface::analog_io_types_;
  using HardwareInterface::controller_reset_necessary_;
  using HardwareInterface::controllers_initialized_;
  using HardwareInterface::cycle_publisher_;
  using HardwareInterface::driver_ready_;
  using HardwareInterface::fts_interface_;
  using HardwareInterface::fts_measurements_;
  using HardwareInterface::io_pub_;
  using HardwareInterface::joint_efforts_;
  using HardwareInterface::joint_names_;
  using HardwareInterface::joint_position_command_;
  using HardwareInterface::joint_positions_;
  using HardwareInterface::joint_velocities_;
  using HardwareInterface::js_interface_;
  using HardwareInterface::kestrel_driver_;
  using HardwareInterface::pausing_ramp_up_increment_;
  using HardwareInterface::pausing_state_;
  using HardwareInterface::pj_interface_;
  using HardwareInterface::position_controller_running_;
  using HardwareInterface::robot_ip_;
  using HardwareInterface::position_controllers_;
  using HardwareInterface::robot_program_running_;
  using HardwareInterface::robot_status_;
  using HardwareInterface::runtime_state_;
  using HardwareInterface::sample_usable_;
  using HardwareInterface::speed_scaling_;
  using HardwareInterface::speed_scaling_combined_;
  using HardwareInterface::speedsc_interface_;
  using HardwareInterface::spj_interface_;
  using HardwareInterface::standard_analog_input_;
  using HardwareInterface::standard_analog_output_;
  using HardwareInterface::target_speed_fraction_;
  using HardwareInterface::tcp_pose_;
  using HardwareInterface::tcp_transform_;
  using HardwareInterface::tool_analog_input_;
  using HardwareInterface::tool_analog_input_types_;
  using HardwareInterface::tool_data_pub_;
  using HardwareInterface::tool_mode_;
  using HardwareInterface::tool_output_current_;
  using HardwareInterface::tool_output_voltage_;
  using HardwareInterface::tool_temperature_;
};
}  // namespace kestrel_driver

#endif
