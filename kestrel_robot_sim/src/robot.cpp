/*
 * Simulates the robot controller: the state of the control program, power and safety modes, inputs
 * and outputs, and the joint motion. step() advances all of it by one sample period and publishes
 * the result in sample_; between steps, scripts, command frames, input packages and dashboard
 * requests change the state that the next step works from. A program that ends passes through
 * STOPPING, where the speed ramps down, before it is STOPPED and another can start. generation_
 * tells the frames of the current program from those of earlier ones. The methods take no lock, so
 * calls must not overlap.
 */
#include <kestrel_robot_sim/kinematics.h>
#include <kestrel_robot_sim/log.h>
#include <kestrel_robot_sim/robot.h>
#include <kestrel_robot_sim/text.h>

#include <algorithm>
#include <cmath>

namespace kestrel_robot_sim
{
namespace
{
constexpr double kForceNoise = 0.5;    // N
constexpr double kTorqueNoise = 0.05;  // N m
constexpr double kToolCurrent = 0.1;   // A drawn while the tool is powered
constexpr uint32_t kToolRunning = 253;
constexpr uint32_t kToolIdle = 255;
constexpr double kVoltageSpan = 10.0;  // V at fraction 1
constexpr double kCurrentLow = 0.004;  // A at fraction 0
constexpr double kCurrentSpan = 0.016;
constexpr size_t kDigitalBits = 18;

// NaN fails both comparisons and so counts as outside.
bool isFraction(double value)
{
  return value >= 0.0 && value <= 1.0;
}

Reply done(const std::string& text)
{
  return { true, text };
}

Reply refused(const std::string& text)
{
  return { false, text };
}

// Shared by the speed settings; target keeps its old value when the new one is refused.
Reply setFraction(const char* name, double value, double& target)
{
  if (!isFraction(value))
  {
    return refused(std::string(name) + " must lie within 0 and 1");
  }
  target = value;
  return done(std::string(name) + " " + formatDouble(value));
}

/// Why an input package is refused as a whole; "" when every selected value is in range.
std::string inputProblems(const InputPackage& input)
{
  std::string problems;
  if ((input.speed_slider_mask & 1u) && !isFraction(input.speed_slider_fraction))
  {
    problems += "speed slider outside 0 to 1; ";
  }
  // Any mask bit above 1 refuses the package: 0x3 passes, 0x4 does not.
  if (input.tool_digital_output_mask & ~0x3u)
  {
    problems += "tool digital outputs are 0 and 1 only; ";
  }
  if (input.standard_analog_output_mask & ~0x3u)
  {
    problems += "analog outputs are 0 and 1 only; ";
  }
  const double fractions[2] = { input.standard_analog_output_0, input.standard_analog_output_1 };
  for (unsigned i = 0; i < 2; ++i)
  {
    // Only selected outputs are checked; the value of an unselected one may be anything, since
    // applyInput() does not use it.
    if ((input.standard_analog_output_mask & (1u << i)) && !isFraction(fractions[i]))
    {
      problems += "analog output " + std::to_string(i) + " outside 0 to 1; ";
    }
  }
  return problems;
}

// Returns the reason for refusing a frame, or nullptr for a good one. The range test relies on END
// and FOLLOW being the lowest and highest CommandMode. END needs no watchdog because it ends the
// program, and the joint positions count only in FOLLOW, as the other modes hold the arm where it
// is.
const char* frameProblem(const CommandFrame& frame)
{
  if (frame.mode < static_cast<int32_t>(CommandMode::END) || frame.mode > static_cast<int32_t>(CommandMode::FOLLOW))
  {
    return "unknown mode";
  }
  if (frame.mode != static_cast<int32_t>(CommandMode::END) && frame.watchdog_ms <= 0)
  {
    return "watchdog not positive";
  }
  if (frame.mode == static_cast<int32_t>(CommandMode::FOLLOW) && !withinJointLimits(framePositions(frame)))
  {
    return "target outside the joint limits";
  }
  return nullptr;
}
}  // namespace

Robot::Robot(const RobotConfig& config)
  : config_(config), rate_(config.rate), robot_mode_(config.powered_off ? RobotMode::POWER_OFF : RobotMode::RUNNING)
{
  sample_.robot_mode = static_cast<int32_t>(robot_mode_);
  sample_.actual_q = config.initial_joints;
  // The target starts equal to the actual position, so the arm has nowhere to go until a frame
  // moves the target.
  sample_.target_q = config.initial_joints;
  sample_.actual_tcp_pose = tcpPose(config_.calibration, sample_.actual_q);
  // Without a seed noise_ stays empty and updateForce() reports the exact payload force.
  if (config.seed)
  {
    noise_.emplace(*config.seed);
  }
  updateForce();
}

// Returns a reference to sample_, which the next step overwrites. The order matters: the watchdog
// comes first, so that an expired program already slows down in this move(); pose and force follow
// from the new joints; the transition advances last, so that a state it enters first shows in the
// next sample.
const Sample& Robot::step()
{
  // Computed from the sample count instead of summed up, so rounding errors do not pile up: at 500
  // Hz, a count of 1000 lies 2.0 s after time_base_.
  sample_.timestamp = time_base_ + static_cast<double>(samples_at_rate_++) / rate_;
  // The && keeps the countdown untouched in the other states. With 5 samples left, the fifth step
  // without a frame ends the program.
  if ((state_ == RuntimeState::PLAYING || state_ == RuntimeState::PAUSING) && --watchdog_left_ <= 0)
  {
    endProgram("no command frame within " + std::to_string(watchdog_ms_) + " ms (watchdog)");
  }
  move();
  sample_.actual_tcp_pose = tcpPose(config_.calibration, sample_.actual_q);
  updateForce();
  sample_.runtime_state = static_cast<uint32_t>(state_);
  sample_.robot_mode = static_cast<int32_t>(robot_mode_);
  sample_.safety_mode = static_cast<int32_t>(safety_mode_);
  sample_.speed_scaling = reportedSpeedScaling();
  advanceTransition();
  return sample_;
}

// The time passed so far moves into time_base_ at the old rate before the new one applies, so
// timestamps continue without a jump: 250 samples at 500 Hz add 0.5 s.
void Robot::setRate(double hz)
{
  time_base_ += static_cast<double>(samples_at_rate_) / rate_;
  samples_at_rate_ = 0;
  rate_ = hz;
}

// A paused program counts as running. STOPPING does not, so a program that is already ending is
// not ended a second time.
bool Robot::programRunning() const
{
  return state_ != RuntimeState::STOPPED && state_ != RuntimeState::STOPPING;
}

// A script without a channel only has its effects applied and leaves the current program alone.
// One with a channel becomes the loaded program, and its effects wait for startProgram().
void Robot::runScript(const Script& script)
{
  if (!script.channel)
  {
    applyEffects(script);
    return;
  }
  // Stored before the check below, so that play() can start the program once the arm is
  // operational.
  loaded_ = script;
  program_name_ = kControlProgramName;
  if (const char* why = whyNotOperational())
  {
    logLine("control program loaded; it cannot start %s, \"play\" starts it later", why);
    return;
  }
  if (programRunning())
  {
    endProgram("replaced by a newly received control program");
    // The old program must ramp down first; advanceTransition() starts the loaded one when STOPPED
    // is reached. The same holds below for a program that is already stopping.
    start_pending_ = true;
  }
  else if (state_ == RuntimeState::STOPPING)
  {
    start_pending_ = true;
  }
  else
  {
    startProgram();
  }
}

void Robot::commandFrame(uint64_t generation, const CommandFrame& frame)
{
  // Frames still arriving from the connection of a replaced program carry an older generation and
  // are dropped without a word.
  if (generation != generation_ || !programRunning())
  {
    return;
  }
  if (const char* problem = frameProblem(frame))
  {
    // Only the first refusal is logged; endProgram() reports the total. A refused frame does not
    // refresh the watchdog.
    if (refused_frames_++ == 0)
    {
      logLine("command channel: frame refused (%s); further refusals are counted", problem);
    }
    return;
  }
  const auto mode = static_cast<CommandMode>(frame.mode);
  // END does not end the program here either. The stored watchdog time takes effect when
  // advanceTransition() returns to PLAYING.
  if (state_ == RuntimeState::PAUSED || state_ == RuntimeState::RESUMING)
  {
    // The paused program does not run: the frame only keeps the connection alive.
    watchdog_ms_ = mode == CommandMode::END ? watchdog_ms_ : frame.watchdog_ms;
    return;
  }
  if (mode == CommandMode::END)
  {
    endProgram("ended by the driver (mode -1)");
    return;
  }
  watchdog_ms_ = frame.watchdog_ms;
  watchdog_left_ = watchdogSamples();
  // In modes other than FOLLOW the target becomes the actual position, which leaves move() no
  // distance to cover.
  sample_.target_q = mode == CommandMode::FOLLOW ? framePositions(frame) : sample_.actual_q;
}

// A late report about an earlier connection fails the generation check, so it cannot end the
// program that took its place.
void Robot::commandEnded(uint64_t generation, const std::string& reason)
{
  if (generation == generation_ && programRunning())
  {
    endProgram(reason);
  }
}

// Resumes a paused program or starts the loaded one from the beginning; PLAYING, PAUSING and
// RESUMING refuse the request.
Reply Robot::play()
{
  if (const char* why = whyNotOperational())
  {
    return refused(std::string("cannot play ") + why);
  }
  if (state_ == RuntimeState::PAUSED)
  {
    setTransition(RuntimeState::RESUMING);
    return done("resuming");
  }
  if (state_ != RuntimeState::STOPPED && state_ != RuntimeState::STOPPING)
  {
    return refused(std::string("cannot play while ") + stateName(state_));
  }
  if (!loaded_)
  {
    return refused("no program loaded");
  }
  if (state_ == RuntimeState::STOPPING)
  {
    // A stop in progress is not reversed: the start waits until the ramp has ended.
    start_pending_ = true;
    return done("program starts once stopped");
  }
  startProgram();
  return done("starting program");
}

Reply Robot::pause()
{
  if (state_ != RuntimeState::PLAYING)
  {
    return refused(std::string("cannot pause while ") + stateName(state_));
  }
  setTransition(RuntimeState::PAUSING);
  return done("pausing");
}

Reply Robot::stop()
{
  if (programRunning())
  {
    endProgram("stopped from the dashboard");
    return done("stopping");
  }
  // While the old program is stopping, a queued start is the only thing left to stop.
  if (start_pending_)
  {
    start_pending_ = false;
    return done("pending start cancelled");
  }
  return refused(std::string("cannot stop while ") + stateName(state_));
}

// Leads only to IDLE, where whyNotOperational() still blocks programs; releaseBrakes() completes
// the way to RUNNING.
Reply Robot::powerOn()
{
  if (robot_mode_ != RobotMode::POWER_OFF)
  {
    return done("already powered on");
  }
  robot_mode_ = RobotMode::IDLE;
  return done("powering on");
}

// safety_mode_ is not touched, so a protective stop survives switching the power off and on and
// still needs unlockProtectiveStop().
Reply Robot::powerOff()
{
  if (robot_mode_ == RobotMode::POWER_OFF)
  {
    return done("already powered off");
  }
  halt("the arm was powered off");
  robot_mode_ = RobotMode::POWER_OFF;
  return done("powering off");
}

Reply Robot::releaseBrakes()
{
  if (robot_mode_ == RobotMode::POWER_OFF)
  {
    return refused("cannot release the brakes while powered off");
  }
  if (robot_mode_ == RobotMode::RUNNING)
  {
    return done("brakes already released");
  }
  if (safety_mode_ == SafetyMode::PROTECTIVE_STOP)
  {
    return refused("cannot release the brakes in a protective stop");
  }
  robot_mode_ = RobotMode::RUNNING;
  return done("brakes released");
}

// robot_mode_ stays as it is; the safety mode alone keeps programs from starting until the stop is
// unlocked.
Reply Robot::protectiveStop()
{
  if (robot_mode_ == RobotMode::POWER_OFF)
  {
    return refused("no protective stop while powered off");
  }
  if (safety_mode_ == SafetyMode::PROTECTIVE_STOP)
  {
    return refused("already in a protective stop");
  }
  safety_mode_ = SafetyMode::PROTECTIVE_STOP;
  halt("protective stop");
  return done("protective stop");
}

// Does not restart anything: the halted program stays stopped until play() or a new control
// script.
Reply Robot::unlockProtectiveStop()
{
  if (safety_mode_ != SafetyMode::PROTECTIVE_STOP)
  {
    return refused("no protective stop to unlock");
  }
  safety_mode_ = SafetyMode::NORMAL;
  return done("protective stop unlocked");
}

// Changes program_name_ alone. What play() starts is still the control program held in loaded_.
Reply Robot::loadProgram(const std::string& name)
{
  if (programRunning())
  {
    return refused(std::string("cannot load a program while ") + stateName(state_));
  }
  program_name_ = name;
  return done("loading program: " + name);
}

Reply Robot::setSpeedScaling(double value)
{
  return setFraction("speed_scaling", value, speed_scaling_);
}

Reply Robot::setSpeedSlider(double value)
{
  return setFraction("speed_slider", value, sample_.target_speed_fraction);
}

Reply Robot::setJoints(const Joints& q)
{
  if (state_ != RuntimeState::STOPPED)
  {
    return refused(std::string("the arm moves by hand only while stopped, not while ") + stateName(state_));
  }
  if (!withinJointLimits(q))
  {
    return refused("joint positions must lie within +-" + formatDouble(kJointLimit) + " rad");
  }
  // Actual and target position change together; with the old target left in place, the next
  // program would drive the arm back before its first frame.
  sample_.actual_q = q;
  sample_.target_q = q;
  sample_.actual_qd = {};
  sample_.actual_tcp_pose = tcpPose(config_.calibration, q);
  return done("joints " + formatJoints(q));
}

Reply Robot::setJointBlocked(size_t joint, bool blocked)
{
  if (joint >= kJointCount)
  {
    return refused("joint must be 0 to 5");
  }
  blocked_[joint] = blocked;
  return done(std::string(blocked ? "blocked" : "released") + " joint " + std::to_string(joint));
}

Reply Robot::setDigitalInput(size_t index, bool value)
{
  if (index >= kDigitalBits)
  {
    return refused("digital input must be 0 to 17");
  }
  const uint64_t bit = 1ull << index;
  sample_.digital_input_bits = value ? sample_.digital_input_bits | bit : sample_.digital_input_bits & ~bit;
  return done("digital input " + std::to_string(index) + " " + (value ? "1" : "0"));
}

Reply Robot::setAnalogInput(size_t index, double value)
{
  if (index >= sample_.analog_input.size())
  {
    return refused("analog input must be 0 or 1");
  }
  if (!std::isfinite(value))
  {
    return refused("analog input value must be a finite number");
  }
  sample_.analog_input[index] = value;
  return done("analog input " + std::to_string(index) + " " + formatDouble(value));
}

// All or nothing: the whole package is checked before the first write, so a refused one changes no
// output. Returns "" on success and the reasons otherwise.
std::string Robot::applyInput(const InputPackage& input)
{
  const std::string refusals = inputProblems(input);
  if (!refusals.empty())
  {
    return refusals;
  }
  if (input.speed_slider_mask & 1u)
  {
    sample_.target_speed_fraction = input.speed_slider_fraction;
  }
  // The three groups share one word of output bits: standard outputs take bits 0 to 7,
  // configurable ones 8 to 15 and the tool 16 and 17.
  setOutputBits(input.standard_digital_output_mask, input.standard_digital_output, 0);
  setOutputBits(input.configurable_digital_output_mask, input.configurable_digital_output, 8);
  setOutputBits(input.tool_digital_output_mask, input.tool_digital_output, 16);
  const double fractions[2] = { input.standard_analog_output_0, input.standard_analog_output_1 };
  for (unsigned i = 0; i < 2; ++i)
  {
    if (input.standard_analog_output_mask & (1u << i))
    {
      const bool voltage = input.standard_analog_output_type & (1u << i);
      // Bits 2 and 3 of analog_io_types belong to analog outputs 0 and 1; a set bit means voltage.
      // The other bits are kept.
      const uint32_t type_bit = 1u << (2 + i);
      sample_.analog_io_types = voltage ? sample_.analog_io_types | type_bit : sample_.analog_io_types & ~type_bit;
      // The fraction is scaled to the chosen unit: 0.5 becomes 5 V as a voltage or 0.004 + 0.5 *
      // 0.016 = 0.012 A as a current.
      sample_.analog_output[i] = voltage ? fractions[i] * kVoltageSpan : kCurrentLow + fractions[i] * kCurrentSpan;
    }
  }
  return "";
}

// Changes only the bits selected by mask. With mask 0x05, values 0x04 and first_bit 8, bit 10 is
// set, bit 8 is cleared and the rest stays.
void Robot::setOutputBits(uint8_t mask, uint8_t values, unsigned first_bit)
{
  const uint64_t selected = static_cast<uint64_t>(mask) << first_bit;
  sample_.digital_output_bits =
      (sample_.digital_output_bits & ~selected) | ((static_cast<uint64_t>(values) << first_bit) & selected);
}

// Needs loaded_ to hold a script with a channel, which runScript() ensures by storing no other
// kind. The effects are applied again at each start, so a replayed program sets its outputs anew.
void Robot::startProgram()
{
  applyEffects(*loaded_);
  const ChannelTarget& channel = *loaded_->channel;
  state_ = RuntimeState::PLAYING;
  // The new generation number goes out with the target, and from here on frames with an older
  // number are ignored. command_epoch_ grows here and in endProgram(), so a changed epoch tells
  // that the target was set or withdrawn.
  command_target_ = CommandTarget{ ++generation_, channel.host, channel.port };
  ++command_epoch_;
  // Holds until the first accepted frame brings a watchdog time of its own.
  watchdog_ms_ = static_cast<int32_t>(channel.first_watchdog_ms);
  watchdog_left_ = watchdogSamples();
  refused_frames_ = 0;
  logLine("control program started: connecting to %s:%u, first frame due within %u ms", channel.host.c_str(),
          channel.port, channel.first_watchdog_ms);
}

// Withdraws the command target and begins the stopping ramp. target_q is left alone, so the arm
// coasts on towards it at falling speed; halt() sets the target to the actual position first to
// prevent just that.
void Robot::endProgram(const std::string& reason)
{
  setTransition(RuntimeState::STOPPING);
  command_target_.reset();
  ++command_epoch_;
  logLine("control program ended: %s; %llu malformed frames refused", reason.c_str(),
          static_cast<unsigned long long>(refused_frames_));
}

void Robot::halt(const std::string& reason)
{
  // The arm stops where it is, also through the stopping ramp; a pending start no longer comes.
  start_pending_ = false;
  sample_.target_q = sample_.actual_q;
  if (programRunning())
  {
    endProgram(reason);
  }
}

// The texts complete a caller's sentence, as in "cannot play while powered off". nullptr means
// that a program may start.
const char* Robot::whyNotOperational() const
{
  if (safety_mode_ == SafetyMode::PROTECTIVE_STOP)
  {
    return "in a protective stop";
  }
  if (robot_mode_ == RobotMode::POWER_OFF)
  {
    return "while powered off";
  }
  if (robot_mode_ == RobotMode::IDLE)
  {
    return "while the brakes are engaged";
  }
  return nullptr;
}

void Robot::applyEffects(const Script& script)
{
  for (const ScriptEffect& effect : script.effects)
  {
    if (const auto* bit = std::get_if<SetOutputBit>(&effect))
    {
      // A mask of 1 shifted to the bit's position changes this single output.
      setOutputBits(1, bit->value ? 1 : 0, bit->bit);
    }
    else if (const auto* voltage = std::get_if<SetToolVoltage>(&effect))
    {
      sample_.tool_output_voltage = voltage->volts;
    }
    else if (const auto* communication = std::get_if<SetToolCommunication>(&effect))
    {
      tool_communication_ = communication->enabled;
      logLine("tool communication %s (%s)", communication->enabled ? "on" : "off", communication->settings.c_str());
    }
    else if (const auto* message = std::get_if<TextMessage>(&effect))
    {
      logLine("textmsg: %s", message->text.c_str());
    }
  }
  // Runs after the loop because the tool mode depends on voltage and communication together, and
  // one script may set both.
  updateTool();
}

void Robot::setTransition(RuntimeState state)
{
  state_ = state;
  countdown_ = kTransitionSamples;
}

void Robot::advanceTransition()
{
  // The countdown runs only in the three transitional states, since || stops at the first test in
  // the others. It ends at the step in which it reaches 0.
  if ((state_ != RuntimeState::PAUSING && state_ != RuntimeState::RESUMING && state_ != RuntimeState::STOPPING) ||
      --countdown_ > 0)
  {
    return;
  }
  if (state_ == RuntimeState::PAUSING)
  {
    state_ = RuntimeState::PAUSED;
  }
  else if (state_ == RuntimeState::RESUMING)
  {
    // The watchdog starts again with the last frame's value.
    state_ = RuntimeState::PLAYING;
    watchdog_left_ = watchdogSamples();
  }
  else
  {
    state_ = RuntimeState::STOPPED;
    // Gives up the distance the ramp did not cover. Otherwise a program started next, which has
    // full speed at once, would drive to the old target before its first frame.
    sample_.target_q = sample_.actual_q;
    if (start_pending_)
    {
      // Cleared before the start, so that one request leads to one start.
      start_pending_ = false;
      startProgram();
    }
  }
}

double Robot::speedFactor() const
{
  // Pausing and stopping ramp the speed down to 0 over the transition, resuming ramps it up.
  switch (state_)
  {
    case RuntimeState::PLAYING:
      return 1.0;
    case RuntimeState::PAUSING:
    case RuntimeState::STOPPING:
      // With a kTransitionSamples of 4, say, the countdown 4, 3, 2, 1 gives the factors 3/4, 2/4,
      // 1/4 and 0, so the last step of the ramp stands still.
      return static_cast<double>(countdown_ - 1) / kTransitionSamples;
    case RuntimeState::RESUMING:
      // The mirror image: the countdown 4, 3, 2, 1 gives 1/4, 2/4, 3/4 and 1.
      return static_cast<double>(kTransitionSamples - countdown_ + 1) / kTransitionSamples;
    default:
      return 0.0;
  }
}

double Robot::reportedSpeedScaling() const
{
  // A real controller reports the scaling it applies: a pause takes it down to 0 and a resume back up.
  const bool in_pause = state_ == RuntimeState::PAUSING || state_ == RuntimeState::PAUSED ||
                        state_ == RuntimeState::RESUMING;
  // A stop does not show here: the value stays at speed_scaling_ during STOPPING although move()
  // slows down.
  return in_pause ? speed_scaling_ * speedFactor() : speed_scaling_;
}

void Robot::move()
{
  // The longest way a joint may go in one sample. With a limit of 3 rad/s, scaling 0.5, slider 1
  // and 500 Hz while PLAYING, that is 3 * 0.5 / 500 = 0.003 rad.
  const double max_step = kJointSpeedLimit * speed_scaling_ * sample_.target_speed_fraction * speedFactor() / rate_;
  for (size_t i = 0; i < kJointCount; ++i)
  {
    const double distance = sample_.target_q[i] - sample_.actual_q[i];
    const double delta = blocked_[i] ? 0.0 : std::clamp(distance, -max_step, max_step);
    // When the step covers the whole distance the target itself is stored, as adding the
    // difference could miss it by a rounding error. The comparison is exact because clamp returns
    // distance unchanged within the limits.
    sample_.actual_q[i] = delta == distance ? sample_.target_q[i] : sample_.actual_q[i] + delta;
    // Derived from the step really taken, so a blocked joint reports speed 0.
    sample_.actual_qd[i] = delta * rate_;
  }
}

void Robot::updateForce()
{
  // The payload hangs at tool0: its weight pulls straight down in base axes and causes no torque there.
  sample_.actual_tcp_force = { 0.0, 0.0, -config_.payload_kg * kGravity, 0.0, 0.0, 0.0 };
  if (noise_)
  {
    for (size_t i = 0; i < 6; ++i)
    {
      // Added to a force computed afresh in this call, so noise does not build up from sample to
      // sample. Entries 0 to 2 are forces, 3 to 5 torques.
      sample_.actual_tcp_force[i] += noise_->next(i < 3 ? kForceNoise : kTorqueNoise);
    }
  }
}

// Either supply voltage or communication counts as a running tool, but only voltage draws current.
// Must follow each change of the two.
void Robot::updateTool()
{
  const bool powered = sample_.tool_output_voltage > 0;
  sample_.tool_mode = powered || tool_communication_ ? kToolRunning : kToolIdle;
  sample_.tool_output_current = powered ? kToolCurrent : 0.0;
}

// Converts watchdog_ms_ to samples, rounded up and at least 1: at 500 Hz, 20 ms are 10 samples and
// 3 ms are 2. The small subtraction keeps a product that lands a hair above a whole number from
// costing an extra sample.
int64_t Robot::watchdogSamples() const
{
  return std::max<int64_t>(1, static_cast<int64_t>(std::ceil(watchdog_ms_ * rate_ / 1000.0 - 1e-9)));
}
}  // namespace kestrel_robot_sim
