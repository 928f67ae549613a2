#ifndef KESTREL_RTDE_DRIVER_ROS_HARDWARE_INTERFACE_H
#define KESTREL_RTDE_DRIVER_ROS_HARDWARE_INTERFACE_H

#include <kestrel_rtde_driver/kestrel/robot_driver.h>
#include <kestrel_rtde_driver/ros/command_mode.h>
#include <kestrel_rtde_driver/ros/driver_factory.h>
#include <kestrel_rtde_driver/ros/fault_episode.h>
#include <kestrel_rtde_driver/ros/hardware_configuration.h>
#include <kestrel_rtde_driver/ros/health_counters.h>
#include <kestrel_rtde_driver/ros/health_reporter.h>
#include <kestrel_rtde_driver/ros/realtime_scheduling.h>
#include <kestrel_rtde_driver/ros/robot_sample.h>
#include <kestrel_rtde_driver/ros/sample_fields.h>
#include <kestrel_rtde_driver/ros/script_queue.h>
#include <kestrel_rtde_driver/ros/speed_scaling_ramp.h>
#include <kestrel_rtde_driver/ros/stop_cause_tracker.h>
#include <kestrel_rtde_driver/types.h>

#include <kestrel_controllers/robot_status.h>
#include <kestrel_controllers/scaled_joint_command_interface.h>
#include <kestrel_controllers/scaled_velocity_joint_interface.h>
#include <kestrel_controllers/speed_scaling_interface.h>
#include <kestrel_rtde_msgs/SetSpeedSlider.h>

#include <geometry_msgs/TransformStamped.h>
#include <hardware_interface/force_torque_sensor_interface.h>
#include <hardware_interface/joint_command_interface.h>
#include <hardware_interface/joint_state_interface.h>
#include <hardware_interface/robot_hw.h>
#include <realtime_tools/realtime_publisher.h>
#include <ros/ros.h>
#include <std_msgs/String.h>
#include <std_srvs/Trigger.h>
#include <tf2/LinearMath/Vector3.h>
#include <tf2_msgs/TFMessage.h>
#include <ur_msgs/IOStates.h>
#include <ur_msgs/SetIO.h>
#include <ur_msgs/ToolDataMsg.h>

#include <array>
#include <atomic>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kestrel_driver
{
/// The robot as a ros_control RobotHW: joint states, position and velocity commands, speed scaling, the TCP wrench, status
/// topics and operator services, all through the driver library's connection. The cycle (read, the controllers'
/// update, write) runs on one thread; the services, the script topic and the driver's program-state callback run
/// on others.
class HardwareInterface : public hardware_interface::RobotHW
{
public:
  /// Gives every member its starting value; makes no ROS or driver call. init connects to the robot.
  HardwareInterface();
  /// As the default, with init building the driver through driver_factory (e.g. a stand-in for tests).
  explicit HardwareInterface(DriverFactory driver_factory);
  /// Ends the driver first, so that its program-state callback never meets a half-destroyed object. Not real-time
  /// safe.
  virtual ~HardwareInterface();

  // Handles point into this object, so it stays where it was built.
  HardwareInterface(const HardwareInterface&) = delete;
  HardwareInterface& operator=(const HardwareInterface&) = delete;

  /// Reads and checks the parameters, connects to the robot, registers the handles and opens the ROS endpoints;
  /// false after one log line saying what failed. Not real-time safe: connects and waits for the robot.
  bool init(ros::NodeHandle& root_nh, ros::NodeHandle& robot_hw_nh) override;
  /// Waits for the next robot sample, takes its fields, hands the I/O states, the tool data and the TCP pose to
  /// their publishers and updates the speed scaling. A cycle without a fresh, usable sample changes no state that
  /// controllers see but the speed scaling, which it holds at 0 (so scaled controllers stand still) until samples
  /// return and it ramps up as after a pause. Real-time safe: waits only for the sample, hands over by trylock
  /// (no system call), logs only when a run of faulty cycles starts or ends.
  void read(const ros::Time& time, const ros::Duration& period) override;
  /// Sends the joint command of the running controllers (positions or velocities) or a keep-alive while the robot
  /// plays or pauses and the program runs; a keep-alive instead of a command when no controller commands the
  /// joints, in a cycle without a usable sample, or when the command cannot be sent (a position that does not fit
  /// a frame, a velocity beyond the joint speed limit). Real-time safe, logging as read does.
  void write(const ros::Time& time, const ros::Duration& period) override;
  /// As the default (a joint claimed by two controllers is a conflict), and a position and a velocity controller
  /// running together is one too: the robot follows one kind of command at a time. Not real-time safe: logs an
  /// ERROR naming both controllers.
  bool checkForConflict(const std::list<hardware_interface::ControllerInfo>& info) const override;
  /// Refuses controllers that claim resources while the robot program does not run, except on the first switch.
  /// Not real-time safe: logs each refusal (the controller manager calls it outside the cycle).
  bool prepareSwitch(const std::list<hardware_interface::ControllerInfo>& start_list,
                     const std::list<hardware_interface::ControllerInfo>& stop_list) override;
  /// Notes which running controllers command joint positions or velocities, after the stops and starts of the
  /// switch, and so what the frames carry. A started position controller finds the measured positions as its
  /// command, a started velocity controller zero velocities. Not real-time safe: allocates for a controller name
  /// seen for the first time.
  void doSwitch(const std::list<hardware_interface::ControllerInfo>& start_list,
                const std::list<hardware_interface::ControllerInfo>& stop_list) override;

  /// The robot's sample rate in Hz; throws std::runtime_error before the driver exists. Real-time safe once it
  /// exists.
  uint32_t getControlFrequency() const;
  /// Whether the robot runs the program that the driver sent it. Real-time safe.
  bool isRobotProgramRunning() const;
  /// The driver's report that the robot program started (true) or stopped (false). Not real-time safe: publishes.
  void handleRobotProgramState(bool program_running);
  /// True once after each start of the robot program: the controllers must be restarted; the velocity command is 0
  /// again then. Only in a cycle with a usable sample, so that they restart from where the arm is, not from where it
  /// was before a reboot. Real-time safe.
  bool shouldResetControllers();
  /// How the thread that runs the cycle is scheduled, for the diagnostics; after init. Not real-time safe.
  void setRealtimeScheduling(const RealtimeScheduling& scheduling);

protected:
  /// Copies one field of the sample, by its place in the fields that read takes, into data; throws
  /// std::runtime_error when the field is missing. Real-time safe while the field is there.
  template <typename T>
  void readData(const rtde_interface::DataPackage& data_pkg, size_t field, T& data);
  /// As readData, for a field of type T taken as its low N bits. Real-time safe while the field is there.
  template <typename T, size_t N>
  void readBitsetData(const rtde_interface::DataPackage& data_pkg, size_t field, std::bitset<N>& data);

  /// Turns the measured wrench into the TCP frame, with the orientation of this cycle's pose. Real-time safe.
  void transformForceTorque();
  /// Turns the TCP pose into the transform from "<tf_prefix>base" to "<tf_prefix>tool0_controller". Real-time
  /// safe.
  void extractToolPose(const ros::Time& timestamp);
  /// Hands the TCP transform to the "/tf" publisher unless it is busy. Real-time safe.
  void publishPose();

  /// Hands the I/O states to the "io_states" publisher unless it is busy. Real-time safe.
  void publishIOData();
  /// Hands the tool data to the "tool_data" publisher unless it is busy. Real-time safe.
  void publishToolData();
  /// write's command: the joint targets or a keep-alive. Real-time safe.
  void sendCommand();

  /// init's steps after the configuration: the driver (false after one log line), then the handles, then the ROS
  /// endpoints. Not real-time safe.
  bool startDriver(HardwareConfiguration& config, ros::NodeHandle& robot_hw_nh);
  void registerHandles(const HardwareConfiguration& config);
  void openEndpoints(ros::NodeHandle& root_nh, ros::NodeHandle& robot_hw_nh);
  void startHealthReports(const std::string& tf_prefix, const std::string& calibration_checksum,
                          ros::NodeHandle& root_nh, ros::NodeHandle& robot_hw_nh);

  /// Takes every field of the sample; throws as readData does. Real-time safe while every field is there.
  void readSample(const rtde_interface::DataPackage& data_pkg, RobotSample& sample);
  /// Makes a usable sample the current state. Real-time safe.
  void takeSample(const RobotSample& sample);
  /// Tells the robot status what this cycle's read learnt of the program and the robot. Real-time safe.
  void updateRobotStatus(bool sample_arrived);
  /// True when every joint position command fits a command frame; one ERROR when a run of unsendable commands
  /// starts. Asked only after the driver refused a command. Real-time safe.
  bool commandSendable();
  /// True when every joint velocity command is finite and within the joint speed limit; one ERROR when a run of
  /// unsendable velocities starts. Real-time safe.
  bool velocitiesSendable();

  /// "hand_back_control": stops sending commands until the robot program starts again. Not real-time safe.
  bool stopControl(std_srvs::TriggerRequest& req, std_srvs::TriggerResponse& res);
  /// "set_speed_slider": sets the speed slider, 0.01 to 1.0. Not real-time safe: waits for the robot.
  bool setSpeedSlider(kestrel_rtde_msgs::SetSpeedSliderRequest& req, kestrel_rtde_msgs::SetSpeedSliderResponse& res);
  /// "set_io": sets a digital or an analog output. Not real-time safe: waits for the robot.
  bool setIO(ur_msgs::SetIORequest& req, ur_msgs::SetIOResponse& res);
  /// "script_command": queues the text for the robot, to which it goes ending in a newline. Not real-time safe.
  void commandCallback(const std_msgs::StringConstPtr& msg);

  /// The connection to the robot.
  std::unique_ptr<RobotDriver> kestrel_driver_;
  /// Serves "hand_back_control" with stopControl.
  ros::ServiceServer deactivate_srv_;

  /// One joint state handle per joint.
  hardware_interface::JointStateInterface js_interface_;
  /// One scaled position handle per joint.
  kestrel_controllers::ScaledPositionJointInterface spj_interface_;
  /// One position handle per joint.
  hardware_interface::PositionJointInterface pj_interface_;
  /// One scaled velocity handle per joint.
  kestrel_controllers::ScaledVelocityJointInterface svj_interface_;
  /// One velocity handle per joint.
  hardware_interface::VelocityJointInterface vj_interface_;
  /// The speed-scaling handle "speed_scaling_factor".
  kestrel_controllers::SpeedScalingInterface speedsc_interface_;
  /// The force-torque handle "wrench", in the frame "<tf_prefix>tool0_controller".
  hardware_interface::ForceTorqueSensorInterface fts_interface_;

  /// Commanded joint positions, radians.
  vector6d_t joint_position_command_;
  /// Commanded joint velocities, radians per second.
  vector6d_t joint_velocity_command_;
  /// Measured joint positions, radians.
  vector6d_t joint_positions_;
  /// Measured joint velocities, radians per second.
  vector6d_t joint_velocities_;
  /// Joint efforts: the robot reports none, so they stay 0.
  vector6d_t joint_efforts_;
  /// Wrench fx, fy, fz, tx, ty, tz: as the robot reports it, then in the TCP frame.
  vector6d_t fts_measurements_;
  /// TCP pose x, y, z, rx, ry, rz (rotation vector).
  vector6d_t tcp_pose_;
  /// Digital outputs as last reported: bits 0-7 standard, 8-15 configurable, 16-17 tool.
  std::bitset<18> actual_dig_out_bits_;
  /// Digital inputs as last reported, numbered as the outputs.
  std::bitset<18> actual_dig_in_bits_;
  /// The two standard analog inputs.
  std::array<double, 2> standard_analog_input_;
  /// The two standard analog outputs.
  std::array<double, 2> standard_analog_output_;
  /// Bit 0 analog input 0, bit 1 input 1, bit 2 output 0, bit 3 output 1; set for voltage, clear for current.
  std::bitset<4> analog_io_types_;
  /// The tool controller's mode as the robot reports it.
  uint32_t tool_mode_;
  /// Bit i for tool analog input i; set for voltage, clear for current.
  std::bitset<2> tool_analog_input_types_;
  /// The two tool analog inputs.
  std::array<double, 2> tool_analog_input_;
  /// Volts on the tool's supply: 0, 12 or 24.
  int32_t tool_output_voltage_;
  /// Amperes that the tool draws.
  double tool_output_current_;
  /// Degrees Celsius at the tool.
  double tool_temperature_;
  /// This cycle's force in the TCP frame.
  tf2::Vector3 tcp_force_;
  /// This cycle's torque in the TCP frame.
  tf2::Vector3 tcp_torque_;
  /// The TCP pose as a transform from "<tf_prefix>base" to "<tf_prefix>tool0_controller".
  geometry_msgs::TransformStamped tcp_transform_;
  /// The robot's own speed scaling.
  double speed_scaling_;
  /// The speed slider fraction.
  double target_speed_fraction_;
  /// The speed scaling that the controllers see.
  double speed_scaling_combined_;
  /// Joint names, in joint order.
  std::vector<std::string> joint_names_;
  /// Where each field that read takes is in the sample package.
  SampleFields sample_fields_;
  /// "/tf": tcp_transform_, each cycle.
  std::unique_ptr<realtime_tools::RealtimePublisher<tf2_msgs::TFMessage>> tcp_pose_pub_;
  /// "io_states": the I/O of each cycle.
  std::unique_ptr<realtime_tools::RealtimePublisher<ur_msgs::IOStates>> io_pub_;
  /// "tool_data": the tool's state of each cycle.
  std::unique_ptr<realtime_tools::RealtimePublisher<ur_msgs::ToolDataMsg>> tool_data_pub_;
  /// Serves "set_speed_slider" with setSpeedSlider.
  ros::ServiceServer set_speed_slider_srv_;
  /// Serves "set_io" with setIO.
  ros::ServiceServer set_io_srv_;
  /// Sends the scripts of "script_command" in order, one after another.
  std::unique_ptr<ScriptQueue> scripts_;
  /// Hands "script_command" to commandCallback, which queues it for scripts_.
  ros::Subscriber command_sub_;
  /// The robot's runtime state, a RUNTIME_STATE value.
  uint32_t runtime_state_;
  /// What the running controllers command, and so what the frames carry.
  CommandMode command_mode_;
  /// State of the speed-scaling ramp after a pause.
  PausingState pausing_state_;
  /// Speed-scaling increase per cycle while ramping up.
  double pausing_ramp_up_increment_;
  /// The robot runs the program that the driver sent it.
  std::atomic<bool> robot_program_running_;
  /// "robot_program_running", latched: published from the driver's program-state callback.
  ros::Publisher program_state_pub_;
  /// The controllers must be restarted at the next update.
  std::atomic<bool> controller_reset_necessary_;
  /// How the program last stopped, taken when its end is reported: a successor that connects before the next
  /// cycle clears the driver's own record.
  std::atomic<ProgramStop> program_stop_;
  /// The controllers may be restarted in this cycle: the last cycle's already saw the program not running, so a
  /// goal it held has ended naming the cause rather than being ended by the restart.
  bool controller_reset_allowed_;
  /// A first controller switch has been prepared.
  bool controllers_initialized_;
  /// The robot's address.
  std::string robot_ip_;

  /// Whether the robot program runs and why not, for controllers through the scaled joint handles.
  kestrel_controllers::RobotStatus robot_status_;
  /// Keeps robot_status_ up to date from the control loop's view of the program and the robot.
  StopCauseTracker stop_causes_;
  /// "hand_back_control" ended the node's control; cleared when the program starts again.
  std::atomic<bool> handed_back_;
  /// When the last sample arrived, usable or not: a robot silent for longer counts as gone.
  std::chrono::steady_clock::time_point last_sample_arrival_;
  /// This cycle's read took a fresh, usable sample: only then may write send a new target.
  bool sample_usable_;
  /// Names of the running controllers that claim a position interface.
  std::set<std::string> position_controllers_;
  /// Names of the running controllers that claim a velocity interface.
  std::set<std::string> velocity_controllers_;
  /// What the cycle hands to the health reports.
  HealthCounters health_;
  /// "robot_status" and "/diagnostics", from a thread of their own; built in init.
  std::unique_ptr<HealthReporter> health_reporter_;
  /// A run of cycles without a sample.
  FaultEpisode missing_samples_;
  /// A run of samples that hold a value the node cannot use.
  FaultEpisode unusable_samples_;
  /// A run of cycles whose joint command no frame can carry.
  FaultEpisode unsendable_commands_;
  /// A run of cycles whose velocity command is not finite or beyond the joint speed limit.
  FaultEpisode unsendable_velocities_;
  /// Builds kestrel_driver_ in init.
  DriverFactory driver_factory_;
  /// The speed-scaling ramp on pausing_state_ and speed_scaling_combined_.
  SpeedScalingRamp speed_scaling_ramp_;

protected:
  /// The driver for a callback thread, or null before init has built it and once the destructor runs. Real-time
  /// safe.
  RobotDriver* driverForCallbacks() const;

  /// What kestrel_driver_ holds, for callbacks: they may run while init sets kestrel_driver_ and while the
  /// destructor resets it, so they read this, never the unique_ptr.
  std::atomic<RobotDriver*> callback_driver_;
};
}  // namespace kestrel_driver

#endif
