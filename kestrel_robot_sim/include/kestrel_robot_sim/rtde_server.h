#ifndef KESTREL_ROBOT_SIM_RTDE_SERVER_H
#define KESTREL_ROBOT_SIM_RTDE_SERVER_H

#include <kestrel_robot_sim/options.h>
#include <kestrel_robot_sim/robot.h>
#include <kestrel_robot_sim/rtde_session.h>
#include <kestrel_robot_sim/sample_override.h>
#include <kestrel_robot_sim/session_set.h>

#include <cstdint>

namespace kestrel_robot_sim
{
/// The RTDE port: its clients, the output stream to all of them and the faults injected into it.
/// Not thread-safe: callers serialise all calls.
class RTDEServer
{
public:
  /// Takes over listen_fd. Not real-time safe.
  RTDEServer(int listen_fd, Robot& robot, const Options& options);

  /// The clients. Real-time safe.
  SessionSet<RTDESession>& sessions()
  {
    return sessions_;
  }
  /// Accepts a waiting client. Not real-time safe.
  void accept()
  {
    sessions_.accept(context_);
  }
  /// Sends one sample to every streaming client, unless a stall holds the stream back; true when at least one
  /// client got it. written_at, if given, gets when the bytes of the first client that got it went out. Real-time
  /// safe.
  bool broadcast(const Sample& sample, int64_t* written_at = nullptr);
  /// Closes every client connection; how many there were. Not real-time safe.
  size_t dropAll();
  /// Sends no sample for that long (the samples of that time are lost, as on a stalled network). Real-time safe.
  void stall(uint32_t ms);
  /// Sends value in field[index] instead of the robot's for that many samples; false for an unknown field. Real-time
  /// safe.
  bool overrideField(std::string_view field, size_t index, double value, uint64_t samples)
  {
    return override_.set(field, index, value, samples);
  }
  /// Sends malformed packets to every client; how many clients got them. Not real-time safe.
  size_t garbage(Garbage garbage);

private:
  bool inputInUse(std::string_view field, const void* asker);

  Robot& robot_;
  RTDEContext context_;
  SessionSet<RTDESession> sessions_;
  uint64_t stall_samples_ = 0;  ///< samples still held back
  SampleOverride override_;
};
}  // namespace kestrel_robot_sim

#endif
