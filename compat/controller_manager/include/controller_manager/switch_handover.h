#ifndef CONTROLLER_MANAGER_SWITCH_HANDOVER_H
#define CONTROLLER_MANAGER_SWITCH_HANDOVER_H

#include <atomic>
#include <chrono>
#include <thread>

namespace controller_manager
{
/// Hands one prepared switch from a service thread to the control loop and its completion back, lock-free:
/// the loop only ever tries to take an offered switch, it never waits.
class SwitchHandover
{
public:
  /// Service side: the prepared switch may now be carried out.
  void offer()
  {
    state_ = PENDING;
  }

  /// Service side: waits until the loop has carried the offered switch out and returns true. Once give_up()
  /// says so and the loop has not taken the switch yet, withdraws it and returns false; a switch that the loop
  /// has taken is always waited for.
  template <class GiveUp>
  bool await(GiveUp give_up)
  {
    while (true)
    {
      if (state_ == DONE)
      {
        state_ = IDLE;
        return true;
      }
      State expected = PENDING;
      if (give_up() && state_.compare_exchange_strong(expected, IDLE))
      {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  /// Loop side: true if a switch was offered; it is then the loop's until finish().
  bool take()
  {
    State expected = PENDING;
    return state_.load(std::memory_order_relaxed) == PENDING && state_.compare_exchange_strong(expected, TAKEN);
  }

  /// Loop side: true while a switch that the loop took is not finished.
  bool taken() const
  {
    return state_.load(std::memory_order_relaxed) == TAKEN;
  }

  /// Loop side: the taken switch is carried out.
  void finish()
  {
    state_ = DONE;
  }

private:
  /// Who owns the switch: nobody, the loop to take, the loop, the service side to collect.
  enum State
  {
    IDLE,
    PENDING,
    TAKEN,
    DONE
  };

  /// The current owner.
  std::atomic<State> state_{ IDLE };
};

}  // namespace controller_manager

#endif  // CONTROLLER_MANAGER_SWITCH_HANDOVER_H
