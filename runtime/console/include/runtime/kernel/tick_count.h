// The console's millisecond tick count, on the wall clock or on the virtual clock.
//
// With the virtual_clock flag the count starts at virtual_clock_start_ms and advances by the
// frame time at each present (zev::frame::NotifyPresent), so timers and the title's seed repeat
// exactly from run to run. Otherwise it follows the host's monotonic clock.
#pragma once

#include <cstdint>

namespace zev::kernel {

// Frame time the virtual clock advances by at each present until the title sets its own.
inline constexpr double kDefaultFrameTimeSeconds = 1.0 / 60.0;

// Milliseconds, wrapping at 2^32 as the console's does.
uint32_t GetTickCount();

// Microseconds on the same clock as GetTickCount (the guest time base follows this).
uint64_t QueryClockMicroseconds();

// Reads the virtual_clock flags and starts counting presents. Called once flags are parsed and
// before the first present (the runtime does it at set-up; GetTickCount also starts it on first
// use). A later call starts the clock over from the flags' current values: for tests and tools.
void StartClock();

// The frame time the virtual clock advances by at each present, in seconds (the title sets the
// time of its video mode). Values that are not finite or not above 0 are refused (logged).
void SetVirtualClockFrameTime(double seconds);

// Whether the virtual clock is in use (as of the last StartClock).
bool VirtualClockActive();

}  // namespace zev::kernel
