#include "runtime/kernel/guest_clock.h"

#include "runtime/kernel/tick_count.h"

namespace zev::kernel {

uint64_t GuestClock::QueryGuestTickCount() {
  // The time base follows the console clock, so the virtual clock moves it too.
  return kernel::QueryClockMicroseconds() * (kGuestTickFrequency / 1'000'000);
}

}  // namespace zev::kernel
