#ifndef KESTREL_RTDE_DRIVER_RTDE_RTDE_WRITER_IMPL_H
#define KESTREL_RTDE_DRIVER_RTDE_RTDE_WRITER_IMPL_H

#include <kestrel_rtde_driver/rtde/input_package.h>
#include <kestrel_rtde_driver/rtde/rtde_session.h>
#include <kestrel_rtde_driver/rtde/rtde_writer.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <initializer_list>
#include <mutex>

namespace kestrel_driver
{
namespace rtde_interface
{
/// A value for one field of the input recipe.
struct InputAssignment
{
  InputField field;
  double value;
};

/// The input side of the current RTDE session, shared by every writer call. While a thread reads samples, the
/// packages go out from that thread between its reads: a caller that held the socket while preempted would
/// otherwise hold up the reading thread inside the kernel. Without a reader, callers send themselves.
class RTDEWriter::Impl
{
public:
  using Clock = std::chrono::steady_clock;

  /// Real-time safe.
  Impl();

  /// From now on packages go to session. Not real-time safe: takes the callers' mutex.
  void attach(RTDESession& session);
  /// No more packages; fails the queued ones and returns once a package in flight has gone. Not real-time safe.
  void detach();

  /// Sends one package with these fields (3 at most) set and all others 0; false when no session is attached,
  /// the recipe lacks a field or sending fails. Not real-time safe: waits for the reading thread to send it.
  bool send(std::initializer_list<InputAssignment> assignments);

  /// For the reading thread, before each wait for a sample: sends what callers queued. Never blocks; costs two
  /// atomic operations when nothing is queued. Real-time safe.
  void sendQueued(Clock::time_point now);

private:
  /// The most fields that one package sets.
  static constexpr size_t kMaxAssignments = 3;

  /// A caller's package while it waits in the queue; lives on the caller's stack. Requests are queued only while
  /// a session is attached, and detach() fails them all, so a queued request always has a session to go to.
  struct Request
  {
    InputAssignment assignments[kMaxAssignments];
    size_t count;
    bool done;
    bool sent;
    Request* next;
  };

  /// Fills the session's input package and sends it; the mutex is held and a session attached.
  bool sendNow(const Request& request, std::chrono::microseconds timeout);
  /// Takes request out of the queue; the mutex is held.
  void unqueue(const Request& request);

  std::mutex mutex_;
  std::condition_variable done_;
  RTDESession* session_ = nullptr;
  Request* head_ = nullptr;
  Request* tail_ = nullptr;
  std::atomic<bool> queued_;
  /// When the reading thread last called sendQueued, in Clock ticks.
  std::atomic<Clock::rep> reader_seen_;
};
}  // namespace rtde_interface
}  // namespace kestrel_driver

#endif
