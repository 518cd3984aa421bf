// Waiting in a test for something another thread does: the condition is tested again and again,
// yielding the core between tests, for as long as the machine needs. The limit only turns a
// fault that would never happen (a lost wake) into a failure instead of a hung test; it is far
// beyond what any load makes of a working path.
#pragma once

#include <chrono>
#include <thread>

namespace prismora::test {

inline constexpr std::chrono::seconds kAwaitSafetyLimit{120};

template <typename Condition>
bool Await(Condition&& condition) {
  const auto until = std::chrono::steady_clock::now() + kAwaitSafetyLimit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= until) return condition();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

}  // namespace prismora::test
