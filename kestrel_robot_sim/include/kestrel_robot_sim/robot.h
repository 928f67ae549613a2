#ifndef KESTREL_ROBOT_SIM_ROBOT_H
#define KESTREL_ROBOT_SIM_ROBOT_H

#include <kestrel_robot_sim/arm.h>
#include <kestrel_robot_sim/calibration.h>
#include <kestrel_robot_sim/command_frame.h>
#include <kestrel_robot_sim/input_package.h>
#include <kestrel_robot_sim/noise.h>
#include <kestrel_robot_sim/robot_mode.h>
#include <kestrel_robot_sim/runtime_state.h>
#include <kestrel_robot_sim/safety_mode.h>
#include <kestrel_robot_sim/sample.h>
#include <kestrel_robot_sim/script.h>

#include <cstdint>
#include <optional>
#include <string>

namespace kestrel_robot_sim
{
/// Samples that pausing, resuming and stopping each last.
constexpr int kTransitionSamples = 10;

/// How the robot starts.
struct RobotConfig
{
  Joints initial_joints = kDefaultInitialJoints;  ///< rad
  double payload_kg = 0.0;                        ///< mass hanging at tool0
  std::optional<uint64_t> seed;                   ///< set: reproducible noise on the force readings
  double rate = 500.0;                            ///< samples per second
  bool powered_off = false;                       ///< start powered off instead of running
  Calibration calibration = nominalCalibration(); ///< the arm's own kinematics
};

/// The name of the loaded program after a control program arrives, until "load" names it.
constexpr const char* kControlProgramName = "control_program";

/// The command connection that the running control program wants.
struct CommandTarget
{
  uint64_t generation;  ///< which program start this connection belongs to
  std::string host;
  uint16_t port;
};

/// The outcome of an operator request.
struct Reply
{
  bool done;         ///< false: refused, nothing changed
  std::string text;  ///< what happened or why not
};

/// The simulated controller: joints, program runtime state, watchdog, inputs and outputs. It owns no socket and
/// reads no clock: time advances by one sample per step(), so the same calls give the same samples.
/// Not thread-safe: callers serialise all calls. "Real-time safe" here and in the other headers: allocates
/// nothing and makes no call that blocks, so the sample thread may call it.
class Robot
{
public:
  /// Not real-time safe.
  explicit Robot(const RobotConfig& config);

  /// Advances by one sample (1/rate s): watchdog, motion, state transitions. Real-time safe while the program
  /// state stays; a program that ends (watchdog, stop) allocates and logs.
  const Sample& step();
  /// The values of the latest sample (or the initial ones). Real-time safe.
  const Sample& sample() const
  {
    return sample_;
  }
  /// Changes the samples per second from the next step on; the timestamp goes on without a jump. Real-time safe.
  void setRate(double hz);
  /// The arm's own kinematics, which actual_TCP_pose follows. Real-time safe.
  const Calibration& calibration() const
  {
    return config_.calibration;
  }
  /// Samples per second. Real-time safe.
  double rate() const
  {
    return rate_;
  }

  /// The runtime state. Real-time safe.
  RuntimeState state() const
  {
    return state_;
  }
  /// True while a control program runs (playing, pausing, paused or resuming). Real-time safe.
  bool programRunning() const;
  /// Power and brakes. Real-time safe.
  RobotMode robotMode() const
  {
    return robot_mode_;
  }
  /// NORMAL or PROTECTIVE_STOP. Real-time safe.
  SafetyMode safetyMode() const
  {
    return safety_mode_;
  }
  /// The name of the loaded program; empty before a control program arrives or a "load". Real-time safe.
  const std::string& programName() const
  {
    return program_name_;
  }

  /// Applies the statements of a received script; a control program becomes the loaded program and starts,
  /// ending a running one first. Not real-time safe.
  void runScript(const Script& script);
  /// The command connection that the running program wants; empty when no program runs. Real-time safe.
  const std::optional<CommandTarget>& commandTarget() const
  {
    return command_target_;
  }
  /// Changes whenever commandTarget() changes. Real-time safe.
  uint64_t commandEpoch() const
  {
    return command_epoch_;
  }
  /// A frame that arrived on the connection of that generation. Real-time safe for a FOLLOW or IDLE frame; a
  /// refused frame or an END logs.
  void commandFrame(uint64_t generation, const CommandFrame& frame);
  /// The connection of that generation failed or closed: the program ends. Not real-time safe.
  void commandEnded(uint64_t generation, const std::string& reason);

  /// Runs the loaded program or resumes a paused one. Not real-time safe.
  Reply play();
  /// Pauses the running program. Not real-time safe.
  Reply pause();
  /// Ends the running program. Not real-time safe.
  Reply stop();
  /// Powers the arm on: from POWER_OFF to IDLE, brakes still engaged. Not real-time safe.
  Reply powerOn();
  /// Powers the arm off, ending a running program. Not real-time safe.
  Reply powerOff();
  /// Releases the brakes: from IDLE to RUNNING. Not real-time safe.
  Reply releaseBrakes();
  /// The safety system stops the arm where it is and ends the running program. Not real-time safe.
  Reply protectiveStop();
  /// Back to NORMAL; the program stays stopped until "play". Not real-time safe.
  Reply unlockProtectiveStop();
  /// Names the loaded program; refused while a program runs. Not real-time safe.
  Reply loadProgram(const std::string& name);
  /// The robot's own speed scaling, 0 to 1. Not real-time safe.
  Reply setSpeedScaling(double value);
  /// The speed slider, 0 to 1. Not real-time safe.
  Reply setSpeedSlider(double value);
  /// Moves the arm by hand; only while stopped. Not real-time safe.
  Reply setJoints(const Joints& q);
  /// A blocked joint stops following its target. Not real-time safe.
  Reply setJointBlocked(size_t joint, bool blocked);
  /// Digital input 0-17. Not real-time safe.
  Reply setDigitalInput(size_t index, bool value);
  /// Standard analog input 0 or 1, in V or A. Not real-time safe.
  Reply setAnalogInput(size_t index, double value);
  /// Applies an RTDE input package, or nothing of it when a selected value is out of range: then why. Not real-time
  /// safe.
  std::string applyInput(const InputPackage& input);

private:
  void startProgram();
  void endProgram(const std::string& reason);
  void halt(const std::string& reason);
  const char* whyNotOperational() const;
  void applyEffects(const Script& script);
  void setTransition(RuntimeState state);
  void advanceTransition();
  double speedFactor() const;
  double reportedSpeedScaling() const;
  void move();
  void updateForce();
  void updateTool();
  void setOutputBits(uint8_t mask, uint8_t values, unsigned first_bit);
  int64_t watchdogSamples() const;

  RobotConfig config_;
  Sample sample_;
  double rate_;
  double speed_scaling_ = 1.0;      ///< set from the dashboard; the sample reports it as applied
  double time_base_ = 0.0;          ///< timestamp at the last rate change
  uint64_t samples_at_rate_ = 0;    ///< samples since the last rate change
  RuntimeState state_ = RuntimeState::STOPPED;
  int countdown_ = 0;               ///< samples left in a transition state
  std::array<bool, kJointCount> blocked_{};
  bool tool_communication_ = false;
  std::optional<Noise> noise_;
  RobotMode robot_mode_;
  SafetyMode safety_mode_ = SafetyMode::NORMAL;
  std::string program_name_;

  std::optional<Script> loaded_;    ///< the last control program received
  bool start_pending_ = false;      ///< start the loaded program once stopped
  uint64_t generation_ = 0;         ///< counts program starts
  std::optional<CommandTarget> command_target_;
  uint64_t command_epoch_ = 0;
  int32_t watchdog_ms_ = 0;         ///< the last frame's watchdog
  int64_t watchdog_left_ = 0;       ///< samples until the watchdog fires
  uint64_t refused_frames_ = 0;     ///< malformed frames of the running program
};
}  // namespace kestrel_robot_sim

#endif
