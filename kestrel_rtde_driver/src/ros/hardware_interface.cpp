/*
 * Joins the robot driver to ros_control: in a control cycle, read takes a sample into the members
 * that the controllers' handles point at, and write sends their command or a keep-alive. init must
 * succeed first; it starts the driver, registers the handles, opens topics and services and then
 * starts the health reports. Program reports and service calls come in beside the cycle and share
 * flags with it, which decide when controllers restart and whether commands go out. A missing or
 * unusable sample leaves the last values standing and holds back new joint commands.
 */
#include <kestrel_rtde_driver/comm/wait_interrupt.h>
#include <kestrel_rtde_driver/exceptions.h>
#include <kestrel_rtde_driver/kestrel/joint_command_range.h>
#include <kestrel_rtde_driver/ros/hardware_interface.h>

#include <kestrel_rtde_driver/ros/operator_requests.h>
#include <kestrel_rtde_driver/ros/status_messages.h>
#include <kestrel_rtde_driver/ros/tool_frame.h>

#include <std_msgs/Bool.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace kestrel_driver
{
namespace
{
constexpr uint32_t kPlaying = static_cast<uint32_t>(rtde_interface::RUNTIME_STATE::PLAYING);
constexpr uint32_t kPausing = static_cast<uint32_t>(rtde_interface::RUNTIME_STATE::PAUSING);

/// A robot that sends no sample for this long is gone, even while its RTDE connection stands; longer than the
/// stalls that the arm rides out.
constexpr std::chrono::seconds kRobotSilenceLimit{ 2 };

/// The first joint whose command `fits` refuses; the command's size when every one fits.
size_t firstUnfit(const vector6d_t& command, bool (*fits)(double))
{
  // The distance from the start is the joint's index: a refusal of the third of six commands gives
  // 2, no refusal gives 6.
  return static_cast<size_t>(std::find_if_not(command.begin(), command.end(), fits) - command.begin());
}

}  // namespace

// Uses the default driver; the constructor below takes any function that makes a driver from the
// settings.
HardwareInterface::HardwareInterface() : HardwareInterface(connectDriver)
{
}

// The arrival time starts at now, so the silence limit runs from construction until the first
// sample. The two unsendable episodes count under the same LoopFault, but each keeps its own run
// and its own recovery text. speed_scaling_combined_ is assigned nowhere else in this class: the
// ramp is built over it and the scaled handles point at it.
HardwareInterface::HardwareInterface(DriverFactory driver_factory)
  : joint_position_command_({ 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 })
  , joint_velocity_command_({ 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 })
  , joint_positions_({ 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 })
  , joint_velocities_({ 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 })
  , joint_efforts_({ 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 })
  , fts_measurements_({ 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 })
  , tcp_pose_({ 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 })
  , standard_analog_input_({ 0.0, 0.0 })
  , standard_analog_output_({ 0.0, 0.0 })
  , tool_mode_(0)
  , tool_analog_input_({ 0.0, 0.0 })
  , tool_output_voltage_(0)
  , tool_output_current_(0.0)
  , tool_temperature_(0.0)
  , tcp_force_(0.0, 0.0, 0.0)
  , tcp_torque_(0.0, 0.0, 0.0)
  , speed_scaling_(0.0)
  , target_speed_fraction_(0.0)
  , speed_scaling_combined_(0.0)
  , joint_names_(6)
  , runtime_state_(static_cast<uint32_t>(rtde_interface::RUNTIME_STATE::STOPPED))
  , command_mode_(CommandMode::NONE)
  , pausing_state_(PausingState::RUNNING)
  , pausing_ramp_up_increment_(0.01)
  , robot_program_running_(false)
  , controller_reset_necessary_(false)
  , program_stop_(ProgramStop::NONE)
  , controller_reset_allowed_(true)
  , controllers_initialized_(false)
  , stop_causes_(robot_status_)
  , handed_back_(false)
  , last_sample_arrival_(std::chrono::steady_clock::now())
  , sample_usable_(false)
  , missing_samples_("Samples from the robot are back", "cycles without one", health_, LoopFault::MISSING_SAMPLES)
  , unusable_samples_("Samples from the robot are usable again", "unusable ones", health_,
                      LoopFault::UNUSABLE_SAMPLES)
  , unsendable_commands_("Joint commands fit a command frame again", "cycles that sent a keep-alive instead", health_,
                         LoopFault::UNSENDABLE_COMMANDS)
  , unsendable_velocities_("Velocity commands are within the joint speed limit again",
                           "cycles that sent a keep-alive instead", health_, LoopFault::UNSENDABLE_COMMANDS)
  , driver_factory_(std::move(driver_factory))
  , speed_scaling_ramp_(pausing_state_, speed_scaling_combined_, pausing_ramp_up_increment_)
  , callback_driver_(nullptr)
{
  robot_status_.setCommandLimit(kJointCommandLimit);
}

// The order of the steps matters: whatever uses the driver goes before the driver itself.
HardwareInterface::~HardwareInterface()
{
  // The reports read the driver.
  health_reporter_.reset();
  // The driver's end reports the program's end from its own thread: that callback must not read kestrel_driver_
  // while reset writes it.
  callback_driver_ = nullptr;
  // The subscription ends before the queue does, because its callback pushes into the queue
  // without checking that it exists.
  command_sub_.shutdown();
  scripts_.reset();
  kestrel_driver_.reset();
}

// Returns false when the configuration or the driver fails, before any handle is registered or
// service offered. The driver must stand before the health reports start, since they ask it for
// the control frequency.
bool HardwareInterface::init(ros::NodeHandle& root_nh, ros::NodeHandle& robot_hw_nh)
{
  joint_velocities_.fill(0.0);
  // No field of a sample fills the efforts, so the joint states keep showing zero.
  joint_efforts_.fill(0.0);

  HardwareConfiguration config;
  if (!readConfiguration(root_nh, robot_hw_nh, joint_positions_.size(), config))
  {
    return false;
  }
  // The driver takes its settings whole; the health reports keep the checksum.
  const std::string calibration_checksum = config.driver.calibration_checksum;
  if (!startDriver(config, robot_hw_nh))
  {
    return false;
  }
  // config.driver has been moved from by now; only the prefix and the joint names are still used.
  registerHandles(config);
  openEndpoints(root_nh, robot_hw_nh);
  startHealthReports(config.tf_prefix, calibration_checksum, root_nh, robot_hw_nh);
  ROS_INFO_NAMED("hardware_interface", "Loaded kestrel_rtde_driver hardware_interface");
  return true;
}

// Builds the driver through the factory and turns its exceptions into a logged false, so that init
// can fail without throwing them on.
bool HardwareInterface::startDriver(HardwareConfiguration& config, ros::NodeHandle& robot_hw_nh)
{
  // Copied before the settings are moved into the factory; the health reports need it later.
  robot_ip_ = config.driver.robot_ip;
  // Advertised before the driver exists: its program-state callback may come while it is being built.
  program_state_pub_ = robot_hw_nh.advertise<std_msgs::Bool>("robot_program_running", 10, true);

  // The callback holds this object's address, so the driver must not outlive it: the destructor
  // resets the driver itself.
  config.driver.handle_program_state = [this](bool program_running) { handleRobotProgramState(program_running); };
  config.driver.required_outputs = SampleFields::required();

  ROS_INFO("Initializing kestreldriver");
  try
  {
    kestrel_driver_ = driver_factory_(std::move(config.driver));
  }
  catch (const comm::WaitInterrupted&)
  {
    // The node is going down on a signal, which says so itself.
    return false;
  }
  catch (const ToolCommNotAvailable& e)
  {
    // Handlers are tried in order, so this one stands before the general one: it can name the
    // parameter that asks for the tool communication.
    ROS_FATAL_STREAM(e.what() << " See parameter '" << robot_hw_nh.resolveName("use_tool_communication") << "'.");
    return false;
  }
  catch (const KestrelException& e)
  {
    ROS_FATAL_STREAM(e.what());
    return false;
  }
  // Set only once the driver is complete: a program report that comes while it is being built
  // finds null here and leaves the stop's reason alone.
  callback_driver_ = kestrel_driver_.get();
  return true;
}

// The handles keep pointers to this object's members, so the object must stay in place while
// controllers use them. The cycle and the controllers exchange values through these members alone,
// without further calls.
void HardwareInterface::registerHandles(const HardwareConfiguration& config)
{
  joint_names_ = config.joint_names;
  // Built once here: the cycle copies these frame names, never composes them.
  tcp_transform_.header.frame_id = config.tf_prefix + "base";
  tcp_transform_.child_frame_id = config.tf_prefix + "tool0_controller";

  // Runs over the robot's joints, not over the names: the configuration refuses too few names,
  // while surplus ones get no handle. Of seven names, the first six are used.
  for (size_t i = 0; i < joint_positions_.size(); ++i)
  {
    const std::string& name = joint_names_[i];
    ROS_DEBUG_STREAM("Registing handles for joint " << name);
    // Comes first for each joint: the command handles below are built from getHandle, which throws
    // for a name that is not registered yet.
    js_interface_.registerHandle(hardware_interface::JointStateHandle(name, &joint_positions_[i],
                                                                      &joint_velocities_[i], &joint_efforts_[i]));
    pj_interface_.registerHandle(
        hardware_interface::JointHandle(js_interface_.getHandle(name), &joint_position_command_[i]));
    // Shares its command slot with the plain position handle above, so sendCommand need not know
    // which kind of controller wrote it. The velocity handles below do the same with theirs.
    spj_interface_.registerHandle(kestrel_controllers::ScaledJointHandle(
        js_interface_.getHandle(name), &joint_position_command_[i], &speed_scaling_combined_, &robot_status_));
    vj_interface_.registerHandle(
        hardware_interface::JointHandle(js_interface_.getHandle(name), &joint_velocity_command_[i]));
    svj_interface_.registerHandle(kestrel_controllers::ScaledJointHandle(
        js_interface_.getHandle(name), &joint_velocity_command_[i], &speed_scaling_combined_, &robot_status_));
  }
  speedsc_interface_.registerHandle(
      kestrel_controllers::SpeedScalingHandle("speed_scaling_factor", &speed_scaling_combined_));
  // The six values are force, then torque: the pointers name the first of each three, at 0 and 3.
  fts_interface_.registerHandle(hardware_interface::ForceTorqueSensorHandle(
      "wrench", tcp_transform_.child_frame_id, &fts_measurements_[0], &fts_measurements_[3]));

  registerInterface(&js_interface_);
  registerInterface(&spj_interface_);
  registerInterface(&pj_interface_);
  registerInterface(&svj_interface_);
  registerInterface(&vj_interface_);
  registerInterface(&speedsc_interface_);
  registerInterface(&fts_interface_);
}

void HardwareInterface::openEndpoints(ros::NodeHandle& root_nh, ros::NodeHandle& robot_hw_nh)
{
  // The leading slash makes the name global, so the transforms reach the common topic whatever the
  // node's namespace is.
  tcp_pose_pub_.reset(new realtime_tools::RealtimePublisher<tf2_msgs::TFMessage>(root_nh, "/tf", 100));
  io_pub_.reset(new realtime_tools::RealtimePublisher<ur_msgs::IOStates>(robot_hw_nh, "io_states", 1));
  // The publisher's own thread also uses msg_, so the message is prepared under the lock; after
  // that the cycle only has to fill in values.
  io_pub_->lock();
  prepareIOStates(io_pub_->msg_);
  io_pub_->unlock();
  tool_data_pub_.reset(new realtime_tools::RealtimePublisher<ur_msgs::ToolDataMsg>(robot_hw_nh, "tool_data", 1));

  // A burst of scripts waits in order, both in roscpp's queue and while it is sent.
  const uint32_t script_queue = 256;
  // The sender asks for the driver anew for each script instead of keeping the pointer, so that it
  // sees the null set at teardown.
  scripts_ = std::make_unique<ScriptQueue>(
      [this](const std::string& script) { requestScript(driverForCallbacks(), script); }, script_queue);
  // Subscribed only after the queue exists, since a message may arrive at once and the callback
  // uses the queue unchecked.
  command_sub_ = robot_hw_nh.subscribe("script_command", script_queue, &HardwareInterface::commandCallback, this);
  set_speed_slider_srv_ = robot_hw_nh.advertiseService("set_speed_slider", &HardwareInterface::setSpeedSlider, this);
  set_io_srv_ = robot_hw_nh.advertiseService("set_io", &HardwareInterface::setIO, this);
  deactivate_srv_ = robot_hw_nh.advertiseService("hand_back_control", &HardwareInterface::stopControl, this);
}

void HardwareInterface::startHealthReports(const std::string& tf_prefix, const std::string& calibration_checksum,
                                           ros::NodeHandle& root_nh, ros::NodeHandle& robot_hw_nh)
{
  HealthSettings settings;
  settings.robot_ip = robot_ip_;
  settings.tf_prefix = tf_prefix;
  settings.control_frequency = kestrel_driver_->getControlFrequency();
  settings.calibration_checksum = calibration_checksum;
  // Must come before the next statement, which moves the settings away.
  health_.setControlFrequency(settings.control_frequency);
  health_reporter_.reset(new HealthReporter(health_, robot_status_, *kestrel_driver_, std::move(settings), root_nh,
                                            robot_hw_nh));
}

template <typename T>
void HardwareInterface::readData(const rtde_interface::DataPackage& data_pkg, const size_t field, T& data)
{
  if (!data_pkg.getData(sample_fields_.index(field), data))
  {
    SampleFields::missing(field);
  }
}

// T is the integer type in which the package holds the bits. It cannot be deduced from the
// arguments, so readSample names it: uint64_t for the digital bits, uint32_t for the type bits.
template <typename T, size_t N>
void HardwareInterface::readBitsetData(const rtde_interface::DataPackage& data_pkg, const size_t field,
                                       std::bitset<N>& data)
{
  if (!data_pkg.getData<T, N>(sample_fields_.index(field), data))
  {
    SampleFields::missing(field);
  }
}

void HardwareInterface::readSample(const rtde_interface::DataPackage& data_pkg, RobotSample& sample)
{
  using namespace sample_field;
  // Comes before the reads, each of which asks sample_fields_ for the place of its field.
  sample_fields_.find(data_pkg);
  readData(data_pkg, ACTUAL_Q, sample.joint_positions);
  readData(data_pkg, ACTUAL_QD, sample.joint_velocities);
  readData(data_pkg, TARGET_SPEED_FRACTION, sample.target_speed_fraction);
  readData(data_pkg, SPEED_SCALING, sample.speed_scaling);
  readData(data_pkg, RUNTIME_STATE_FIELD, sample.runtime_state);
  readData(data_pkg, ACTUAL_TCP_FORCE, sample.tcp_force);
  readData(data_pkg, ACTUAL_TCP_POSE, sample.tcp_pose);
  readData(data_pkg, STANDARD_ANALOG_INPUT0, sample.standard_analog_input[0]);
  readData(data_pkg, STANDARD_ANALOG_INPUT1, sample.standard_analog_input[1]);
  readData(data_pkg, STANDARD_ANALOG_OUTPUT0, sample.standard_analog_output[0]);
  readData(data_pkg, STANDARD_ANALOG_OUTPUT1, sample.standard_analog_output[1]);
  readData(data_pkg, TOOL_MODE, sample.tool_mode);
  readData(data_pkg, TOOL_ANALOG_INPUT0, sample.tool_analog_input[0]);
  readData(data_pkg, TOOL_ANALOG_INPUT1, sample.tool_analog_input[1]);
  readData(data_pkg, TOOL_OUTPUT_VOLTAGE, sample.tool_output_voltage);
  readData(data_pkg, TOOL_OUTPUT_CURRENT, sample.tool_output_current);
  readData(data_pkg, TOOL_TEMPERATURE, sample.tool_temperature);
  readBitsetData<uint64_t>(data_pkg, ACTUAL_DIGITAL_INPUT_BITS, sample.digital_input_bits);
  readBitsetData<uint64_t>(data_pkg, ACTUAL_DIGITAL_OUTPUT_BITS, sample.digital_output_bits);
  readBitsetData<uint32_t>(data_pkg, ANALOG_IO_TYPES, sample.analog_io_types);
  readBitsetData<uint32_t>(data_pkg, TOOL_ANALOG_INPUT_TYPES, sample.tool_analog_input_types);
  readData(data_pkg, ROBOT_MODE, sample.robot_mode);
  readData(data_pkg, SAFETY_MODE, sample.safety_mode);
}

// Copies a checked sample into the members behind the handles and the messages. The robot and
// safety modes are left out: they reach the health counters with the sample itself. The wrench
// arrives here as sent and is turned into the tool frame later in the same read.
void HardwareInterface::takeSample(const RobotSample& sample)
{
  joint_positions_ = sample.joint_positions;
  joint_velocities_ = sample.joint_velocities;
  target_speed_fraction_ = sample.target_speed_fraction;
  speed_scaling_ = sample.speed_scaling;
  runtime_state_ = sample.runtime_state;
  fts_measurements_ = sample.tcp_force;
  tcp_pose_ = sample.tcp_pose;
  standard_analog_input_ = sample.standard_analog_input;
  standard_analog_output_ = sample.standard_analog_output;
  tool_mode_ = sample.tool_mode;
  tool_analog_input_ = sample.tool_analog_input;
  tool_output_voltage_ = sample.tool_output_voltage;
  tool_output_current_ = sample.tool_output_current;
  tool_temperature_ = sample.tool_temperature;
  actual_dig_in_bits_ = sample.digital_input_bits;
  actual_dig_out_bits_ = sample.digital_output_bits;
  analog_io_types_ = sample.analog_io_types;
  tool_analog_input_types_ = sample.tool_analog_input_types;
}

void HardwareInterface::read(const ros::Time& time, const ros::Duration& /*period*/)
{
  const rtde_interface::DataPackage* const data_pkg = kestrel_driver_->getDataPackage();
  // Taken as unusable until every check has passed, so both early returns leave it false.
  // sendCommand and shouldResetControllers rely on that.
  sample_usable_ = false;
  // Runs before the early returns, so that a lost robot or a stopped program is also noticed in
  // cycles without a sample.
  updateRobotStatus(data_pkg != nullptr);
  if (!data_pkg)
  {
    // A signal ends the waits at once; the node is going down then and says so itself. Such a cycle starts no
    // run, so that no line says that samples are back when none said that they were missing.
    if (!comm::waitsInterrupted() && missing_samples_.count())
    {
      ROS_ERROR("Could not get fresh data package from robot");
      ROS_INFO("Until samples return, no new joint targets go out and the scaled controllers stand still");
    }
    speed_scaling_ramp_.hold();
    return;
  }
  // Any package ends this run, even one whose values are refused below: missing and unusable
  // samples are separate faults with separate runs.
  missing_samples_.end();

  // Read into a local first: a faulty sample is dropped whole, and the members never mix its
  // values with older ones.
  RobotSample sample;
  readSample(*data_pkg, sample);
  const SampleFault fault = findFault(sample);
  if (fault.field != nullptr)
  {
    if (unusable_samples_.count())
    {
      ROS_ERROR("A sample from the robot holds %g in '%s': such samples are not used, no new joint targets go out "
                "and the scaled controllers stand still until they are usable again",
                fault.value, fault.field);
    }
    speed_scaling_ramp_.hold();
    return;
  }
  unusable_samples_.end();
  // Works on the local sample before it is taken, so that the controllers and the health counters
  // both get the clamped speeds.
  clampSpeeds(sample);
  takeSample(sample);
  health_.sampleTaken(sample);
  sample_usable_ = true;

  publishIOData();
  publishToolData();

  // The order matters: this sets the rotation with which transformForceTorque turns the wrench,
  // and publishPose then sends the same transform.
  extractToolPose(time);
  transformForceTorque();
  publishPose();
  // The target is the product of both factors: a speed fraction of 0.5 at a scaling of 0.8 gives
  // 0.4.
  speed_scaling_ramp_.update(runtime_state_, target_speed_fraction_ * speed_scaling_);
}

void HardwareInterface::updateRobotStatus(const bool sample_arrived)
{
  // A steady clock, so that a change of the system's time is not taken for silence of the robot.
  const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
  // Any package counts as a sign of life, even when read then refuses its values.
  if (sample_arrived)
  {
    last_sample_arrival_ = now;
  }
  ProgramObservation observation;
  // Goals are taken only once the controllers have restarted on a program start: the restart would end them.
  observation.program_running = robot_program_running_ && !controller_reset_necessary_;
  observation.handed_back = handed_back_;
  observation.how = program_stop_;
  observation.sample_arrived = sample_arrived;
  // Either sign is enough. The comparison is strict: a last sample exactly 2 s old is still
  // accepted, one 2.1 s old means that the robot is lost.
  observation.robot_lost = kestrel_driver_->isRobotUnreachable() || now - last_sample_arrival_ > kRobotSilenceLimit;
  // A restart in the cycle whose controllers first see the stop would come before their update, ending a goal as
  // preempted instead of naming the cause: it waits for the next cycle.
  controller_reset_allowed_ = !stop_causes_.wasRunning() && !observation.program_running;
  stop_causes_.update(observation);
}

void HardwareInterface::write(const ros::Time& /*time*/, const ros::Duration& period)
{
  // Counts the cycle whether or not a command goes out; the flag tells if any controller commands
  // joints.
  health_.cycleEnded(period.toSec(), command_mode_ != CommandMode::NONE);
  sendCommand();
}

void HardwareInterface::sendCommand()
{
  // Both sources must agree: the sample's runtime state and the driver's program reports.
  // Otherwise nothing goes out, not even a keep-alive.
  if ((runtime_state_ != kPlaying && runtime_state_ != kPausing) || !robot_program_running_)
  {
    return;
  }
  // A program start that the controllers have not seen yet leaves their command stale until the next cycle's
  // restart: the robot gets a keep-alive instead of a jump towards the old target. A cycle without a usable sample
  // sends no new command either: the controllers computed it from stale data. A keep-alive also brakes joints
  // that follow velocities.
  if (!controller_reset_necessary_ && sample_usable_)
  {
    // The driver checks every command and sends nothing when one cannot go; only then are the commands looked at
    // here, to name the joint, and the robot gets a keep-alive instead. Commands that could go were refused for
    // want of a connection, as a keep-alive would be.
    if (command_mode_ == CommandMode::POSITION)
    {
      if (kestrel_driver_->writeJointCommand(joint_position_command_))
      {
        unsendable_commands_.end();
        return;
      }
      // The driver refuses for two reasons. If the command fits, the refusal was not about its
      // values and nothing more is sent; if it does not fit, control falls through to the
      // keep-alive.
      if (commandSendable())
      {
        return;
      }
    }
    else if (command_mode_ == CommandMode::VELOCITY)
    {
      // The same steps as for positions, with the joint speed limit as the test and an episode of
      // its own.
      if (kestrel_driver_->writeJointVelocities(joint_velocity_command_))
      {
        unsendable_velocities_.end();
        return;
      }
      if (velocitiesSendable())
      {
        return;
      }
    }
  }
  // Reached when a restart is pending, the sample is unusable, no controller commands joints or a
  // command was unfit.
  kestrel_driver_->writeKeepalive();
}

// Finds out why the driver refused a position command. True means that every joint fits, which
// also ends a run of unfit commands; false means that the caller must send a keep-alive.
bool HardwareInterface::commandSendable()
{
  const size_t joint = firstUnfit(joint_position_command_, fitsCommandFrame);
  if (joint == joint_position_command_.size())
  {
    unsendable_commands_.end();
    return true;
  }
  if (unsendable_commands_.count())
  {
    ROS_ERROR("The command %g for joint '%s' does not fit a command frame: the robot gets keep-alives instead until "
              "the commands fit again",
              joint_position_command_[joint], joint_names_[joint].c_str());
  }
  return false;
}

// The counterpart for velocities; a value that is not a number is refused like one beyond the
// limit.
bool HardwareInterface::velocitiesSendable()
{
  const size_t joint = firstUnfit(joint_velocity_command_, withinJointSpeedLimit);
  if (joint == joint_velocity_command_.size())
  {
    unsendable_velocities_.end();
    return true;
  }
  if (unsendable_velocities_.count())
  {
    ROS_ERROR("The velocity command %g rad/s for joint '%s' is not a number within the joint speed limit of %g "
              "rad/s: the robot gets keep-alives instead and brakes until the commands are within it again",
              joint_velocity_command_[joint], joint_names_[joint].c_str(), kJointSpeedLimit);
  }
  return false;
}

// The base class looks for resources claimed twice. A position controller on one joint and a
// velocity controller on another pass that test, yet the arm follows one mode as a whole, so this
// adds a check across all joints.
bool HardwareInterface::checkForConflict(const std::list<hardware_interface::ControllerInfo>& info) const
{
  bool conflict = RobotHW::checkForConflict(info);
  const hardware_interface::ControllerInfo* position = nullptr;
  const hardware_interface::ControllerInfo* velocity = nullptr;
  for (const auto& controller : info)
  {
    // Keeps the first controller found for each mode, which is enough to name a conflicting pair.
    position = position == nullptr && claimsCommandMode(controller, CommandMode::POSITION) ? &controller : position;
    velocity = velocity == nullptr && claimsCommandMode(controller, CommandMode::VELOCITY) ? &controller : velocity;
  }
  // Equal addresses mean a single controller that claims both modes; it gets a message of its own,
  // since there is no second one to stop.
  if (position != nullptr && position == velocity)
  {
    ROS_ERROR_STREAM("The controller '" << position->name << "' commands joint positions and velocities: the robot "
                                                             "follows either positions or velocities.");
    conflict = true;
  }
  else if (position != nullptr && velocity != nullptr)
  {
    ROS_ERROR_STREAM("The controllers '" << position->name << "' (joint positions) and '" << velocity->name
                                         << "' (joint velocities) cannot run together: the robot follows either "
                                            "positions or velocities. Stop one of them in the same switch.");
    conflict = true;
  }
  return conflict;
}

// Refuses to start controllers that claim resources while no robot program runs. The first switch
// is exempt, so that controllers can be started with the node before the program plays.
// Controllers without claims may start at any time.
bool HardwareInterface::prepareSwitch(const std::list<hardware_interface::ControllerInfo>& start_list,
                                      const std::list<hardware_interface::ControllerInfo>& /*stop_list*/)
{
  bool ret = true;
  if (controllers_initialized_ && !isRobotProgramRunning() && !start_list.empty())
  {
    for (const auto& controller : start_list)
    {
      if (!controller.claimed_resources.empty())
      {
        ROS_ERROR_STREAM("Robot control is currently inactive. Starting controllers that claim resources is currently "
                         "not possible. Not starting controller '"
                         << controller.name << "'");
        ret = false;
      }
    }
  }
  // Set after the test, so that the first call passes and later ones are checked.
  controllers_initialized_ = true;
  return ret;
}

void HardwareInterface::doSwitch(const std::list<hardware_interface::ControllerInfo>& start_list,
                                 const std::list<hardware_interface::ControllerInfo>& stop_list)
{
  // Stops come before starts, so a controller that is in both lists ends up registered. Erasing a
  // name that is in neither set does nothing, as for controllers that only read.
  for (const auto& controller : stop_list)
  {
    position_controllers_.erase(controller.name);
    velocity_controllers_.erase(controller.name);
  }
  for (const auto& controller : start_list)
  {
    // The new controller takes over from where the arm is and how it moves: no jump towards an old command.
    if (claimsCommandMode(controller, CommandMode::POSITION))
    {
      position_controllers_.insert(controller.name);
      joint_position_command_ = joint_positions_;
    }
    if (claimsCommandMode(controller, CommandMode::VELOCITY))
    {
      velocity_controllers_.insert(controller.name);
      // Unlike the position command, this one starts at zero: the arm stands still until the new
      // controller writes.
      joint_velocity_command_ = {};
    }
  }
  // Follows from the names still held, not from this switch alone: with two position controllers
  // on different joints, stopping one leaves the mode at POSITION. Positions would win if both
  // sets held names, a mix that checkForConflict reports.
  command_mode_ = !position_controllers_.empty() ? CommandMode::POSITION :
                  !velocity_controllers_.empty() ? CommandMode::VELOCITY :
                                                   CommandMode::NONE;
}

// Throws until init has started the driver, since the frequency is the driver's to tell.
uint32_t HardwareInterface::getControlFrequency() const
{
  if (kestrel_driver_ == nullptr)
  {
    throw std::runtime_error("kestrel_driver is not yet initialized");
  }
  return kestrel_driver_->getControlFrequency();
}

bool HardwareInterface::isRobotProgramRunning() const
{
  return robot_program_running_;
}

// Called by the driver when the program starts or stops, possibly on the driver's thread and
// before init has finished.
void HardwareInterface::handleRobotProgramState(bool program_running)
{
  RobotDriver* driver = driverForCallbacks();
  if (!program_running && driver != nullptr)
  {
    // Fetched before the running flag falls, so that the cycle that sees the stop also finds its
    // reason.
    program_stop_ = driver->getProgramStop();
  }
  // Only a change from stopped to running asks for a restart; a repeated report of a running
  // program does not disturb the controllers. stopControl clears the flag itself, so the next
  // start counts as a change again.
  if (!robot_program_running_ && program_running)
  {
    handed_back_ = false;
    // Raised before the running flag: in the other order a cycle could see a running program
    // without a pending restart and send the old command.
    controller_reset_necessary_ = true;
  }
  robot_program_running_ = program_running;
  std_msgs::Bool msg;
  msg.data = program_running;
  // Sent for each report, changed or not; the topic is latched, so late subscribers get the last
  // state.
  program_state_pub_.publish(msg);
}

// Gives true once for a program start, as soon as the restart is allowed and the latest sample is
// usable. Until then the request stays pending and sendCommand sends keep-alives.
bool HardwareInterface::shouldResetControllers()
{
  // The program may connect before the first sample of a new connection is read: a restart then would hold the
  // joint positions of before the connection was lost, and drive a rebooted arm back there.
  if (controller_reset_necessary_ && controller_reset_allowed_ && sample_usable_)
  {
    // Clearing the request makes the answer one-time and also lets sendCommand pass on joint
    // commands again.
    controller_reset_necessary_ = false;
    // The restarted velocity controllers start from standstill, whatever they commanded before the stop.
    joint_velocity_command_ = {};
    return true;
  }
  return false;
}

void HardwareInterface::extractToolPose(const ros::Time& timestamp)
{
  setToolPose(tcp_pose_, timestamp, tcp_transform_);
}

void HardwareInterface::transformForceTorque()
{
  turnIntoToolFrame(tcp_transform_.transform.rotation, fts_measurements_, tcp_force_, tcp_torque_);
}

// The cycle must not wait for the publisher's thread: when the lock is taken, this cycle's message
// is skipped and the next cycle tries again. The other two publishers work the same way.
void HardwareInterface::publishPose()
{
  if (tcp_pose_pub_ && tcp_pose_pub_->trylock())
  {
    fillPose(tcp_transform_, tcp_pose_pub_->msg_);
    tcp_pose_pub_->unlockAndPublish();
  }
}

void HardwareInterface::publishIOData()
{
  if (io_pub_ && io_pub_->trylock())
  {
    fillIOStates(actual_dig_in_bits_, actual_dig_out_bits_, standard_analog_input_, standard_analog_output_,
                 io_pub_->msg_);
    io_pub_->unlockAndPublish();
  }
}

void HardwareInterface::publishToolData()
{
  if (tool_data_pub_ && tool_data_pub_->trylock())
  {
    fillToolData(tool_mode_, tool_analog_input_types_, tool_analog_input_, tool_output_voltage_, tool_output_current_,
                 tool_temperature_, tool_data_pub_->msg_);
    tool_data_pub_->unlockAndPublish();
  }
}

// Gives control back to the robot at the operator's wish. Success is reported in both cases, since
// without a running program the wanted state already holds; the message tells which case it was.
bool HardwareInterface::stopControl(std_srvs::TriggerRequest& /*req*/, std_srvs::TriggerResponse& res)
{
  res.success = true;
  if (isRobotProgramRunning())
  {
    // Set before the running flag falls, so that the cycle that sees the stop can attribute it to
    // the hand-back.
    handed_back_ = true;
    // Lowered here without waiting for the driver's report: sendCommand sends nothing from then
    // on.
    robot_program_running_ = false;
    RobotDriver* driver = driverForCallbacks();
    if (driver != nullptr)
    {
      driver->handBackControl();
    }
    res.message = "Deactivated control";
  }
  else
  {
    res.message = "No control active. Nothing to do.";
  }
  return true;
}

bool HardwareInterface::setSpeedSlider(kestrel_rtde_msgs::SetSpeedSliderRequest& req,
                                       kestrel_rtde_msgs::SetSpeedSliderResponse& res)
{
  // The outcome goes into the response; returning true only says that the call was handled. setIO
  // does the same.
  res.success = requestSpeedSlider(driverForCallbacks(), req.data);
  return true;
}

bool HardwareInterface::setIO(ur_msgs::SetIORequest& req, ur_msgs::SetIOResponse& res)
{
  res.success = requestIO(driverForCallbacks(), req);
  return true;
}

void HardwareInterface::commandCallback(const std_msgs::StringConstPtr& msg)
{
  scripts_->push(msg->data);
}

// Takes effect only after init has started the health reports; an earlier call is dropped, not
// remembered.
void HardwareInterface::setRealtimeScheduling(const RealtimeScheduling& scheduling)
{
  if (health_reporter_)
  {
    health_reporter_->setRealtimeScheduling(scheduling);
  }
}

// The driver for code outside the cycle: null until startDriver has finished and again once the
// destructor is ending the driver, so callers must expect null. It spares them reading
// kestrel_driver_ while that pointer is being written.
RobotDriver* HardwareInterface::driverForCallbacks() const
{
  return callback_driver_;
}
}  // namespace kestrel_driver
