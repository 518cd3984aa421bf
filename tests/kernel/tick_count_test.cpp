#include "runtime/kernel/tick_count.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/base/frame_events.h"
#include "runtime/cvar/runtime_flags.h"
#include "runtime/kernel/threads.h"

namespace zev::kernel {
namespace {

// Sets the clock flags for one test and starts the clock from them; back to the wall clock after.
class ClockFlags {
 public:
  ClockFlags(bool virtual_clock, uint32_t start_ms) {
    cvars::virtual_clock = virtual_clock;
    cvars::virtual_clock_start_ms = start_ms;
    SetVirtualClockFrameTime(kDefaultFrameTimeSeconds);
    StartClock();
  }
  ~ClockFlags() {
    cvars::virtual_clock = false;
    cvars::virtual_clock_start_ms = 0;
    SetVirtualClockFrameTime(kDefaultFrameTimeSeconds);
    StartClock();
  }
};

std::vector<uint32_t> TicksOverPresents(int presents) {
  std::vector<uint32_t> ticks{GetTickCount()};
  for (int i = 0; i < presents; ++i) {
    frame::NotifyPresent();
    ticks.push_back(GetTickCount());
  }
  return ticks;
}

TEST(VirtualClock, AdvancesByTheFrameTimeAtEachPresentOnly) {
  ClockFlags flags(true, 1000);
  EXPECT_TRUE(VirtualClockActive());
  EXPECT_EQ(GetTickCount(), 1000u);
  Sleep(20);
  EXPECT_EQ(GetTickCount(), 1000u) << "wall time does not move it";
  // 1/60 s per present: whole milliseconds of 16.67, 33.33, 50, 66.67, ...
  EXPECT_EQ(TicksOverPresents(6), (std::vector<uint32_t>{1000, 1016, 1033, 1050, 1066, 1083, 1100}));
  EXPECT_EQ(QueryClockMicroseconds(), 1'100'000u);
}

TEST(VirtualClock, GivesTheSameSequenceOnEveryStart) {
  std::vector<uint32_t> first, second;
  {
    ClockFlags flags(true, 5);
    first = TicksOverPresents(300);
  }
  {
    ClockFlags flags(true, 5);
    second = TicksOverPresents(300);
  }
  EXPECT_EQ(first, second);
  EXPECT_EQ(first.back(), 5u + 5000u) << "300 frames of 1/60 s are 5 s";
}

TEST(VirtualClock, FollowsTheTitlesFrameTimeAndWrapsAt32Bits) {
  ClockFlags flags(true, 0xFFFFFFF0u);
  SetVirtualClockFrameTime(0.025);
  SetVirtualClockFrameTime(0.0);  // refused
  SetVirtualClockFrameTime(-1.0);  // refused
  EXPECT_EQ(TicksOverPresents(2), (std::vector<uint32_t>{0xFFFFFFF0u, 0x00000009u, 0x00000022u}));
}

TEST(WallClock, IsUsedWithoutTheFlagAndIgnoresPresents) {
  ClockFlags flags(false, 1000);
  EXPECT_FALSE(VirtualClockActive());
  const uint32_t before = GetTickCount();
  for (int i = 0; i < 100; ++i) frame::NotifyPresent();
  // Their frame times would add 1667 ms; the bound leaves the rest to a busy or slow machine.
  EXPECT_LT(GetTickCount() - before, 800u) << "a hundred presents do not add frame times";
  Sleep(30);
  EXPECT_GE(GetTickCount() - before, 30u);
}

}  // namespace
}  // namespace zev::kernel
