#include "runtime/core/clock.h"

#include "runtime/kernel/tick_count.h"

namespace zev::chrono {

uint64_t Clock::QueryGuestTickCount() {
  // The time base follows the console clock, so the virtual clock moves it too.
  return kernel::QueryClockMicroseconds() * (kGuestTickFrequency / 1'000'000);
}

}  // namespace zev::chrono
