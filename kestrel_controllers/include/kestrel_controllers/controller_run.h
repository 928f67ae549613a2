#ifndef KESTREL_CONTROLLERS_CONTROLLER_RUN_H
#define KESTREL_CONTROLLERS_CONTROLLER_RUN_H

#include <atomic>
#include <cstdint>
#include <limits>

namespace kestrel_controllers
{
/// Numbers the runs of a controller, each from a start to the next stop, so that a command checked in one run is
/// never carried out in another. Begins in run 0. `start` and `stop` belong to one thread (the control loop),
/// `current` to any. Lock-free; every operation is real-time safe.
class ControllerRun
{
public:
  /// A run's number.
  using Id = std::uint64_t;
  /// What `current` returns while the controller is stopped; never a run's number.
  static constexpr Id none = std::numeric_limits<Id>::max();

  /// Begins a new run; call `stop` first to end one that goes on.
  void start()
  {
    const Id state = state_.load();
    if (state & 1)
    {
      state_.store(state + 1);
    }
  }
  /// Ends the run that goes on, if any.
  void stop()
  {
    state_.fetch_or(1);
  }
  /// The run going on, or `none` while stopped.
  Id current() const
  {
    const Id state = state_.load();
    return (state & 1) ? none : state;
  }

private:
  /// Even: the number of the run going on; odd: stopped since the run one below.
  std::atomic<Id> state_{ 0 };
};
}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_CONTROLLER_RUN_H
