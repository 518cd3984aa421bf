// The guest time base: a 64-bit count that the guest reads as its clock.
#pragma once

#include <cstdint>

namespace zev::kernel {

class GuestClock {
 public:
  // Ticks per second of the guest time base (the console's bus-derived rate).
  static constexpr uint64_t kGuestTickFrequency = 50'000'000;

  // Ticks on the console clock (wall or virtual, see runtime/kernel/tick_count.h); monotonic.
  static uint64_t QueryGuestTickCount();
};

}  // namespace zev::kernel
