#ifndef REALTIME_TOOLS_TEST_EVENTUALLY_H
#define REALTIME_TOOLS_TEST_EVENTUALLY_H

#include <chrono>
#include <functional>
#include <thread>

/// Polls condition for up to five seconds; true once it holds.
inline bool eventually(const std::function<bool()>& condition)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!condition())
  {
    if (std::chrono::steady_clock::now() > deadline)
    {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return true;
}

#endif  // REALTIME_TOOLS_TEST_EVENTUALLY_H
