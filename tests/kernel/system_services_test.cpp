// Debug output, the music player and the pad service without an input system.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "runtime/cvar/runtime_flags.h"
#include "runtime/kernel/debug_output.h"
#include "runtime/kernel/music_player.h"
#include "runtime/kernel/xinput.h"
#include "tests/kernel/log_lines.h"

namespace zev::kernel {
namespace {

TEST(DebugOutput, EachCompletedLineIsOneTitleLogLine) {
  test_support::LogLines log("title");
  OutputDebugString("count 7");
  OutputDebugString("\n");
  OutputDebugString("two\r\nlines\n");
  OutputDebugString("held");
  // A null string neither adds to the held part nor ends it: "held" is still missing from the log
  // here and is joined to the next call's text.
  OutputDebugString(nullptr);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"count 7", "two", "lines"}));
  OutputDebugString(" and ended\n");
  EXPECT_EQ(log.lines().back(), "held and ended");
}

TEST(DebugOutput, ThreadsKeepTheirOwnPartLines) {
  test_support::LogLines log("title");
  // Left unfinished while another thread logs a whole line; with one shared buffer that line would
  // come out as "main other".
  OutputDebugString("main ");
  std::thread([] { OutputDebugString("other\n"); }).join();
  OutputDebugString("thread\n");
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"other", "main thread"}));
}

TEST(DebugOutput, AnEndlessPartLineIsLoggedAsItStands) {
  test_support::LogLines log("title");
  // No newline ever comes, yet the text must appear at once, as one line that is neither cut nor
  // split.
  OutputDebugString(std::string(5000, 'x').c_str());
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].size(), 5000u);
}

TEST(MusicPlayer, TheTitleAlwaysControlsPlayback) {
  int32_t answer = 0;
  EXPECT_EQ(XMPTitleHasPlaybackControl(&answer), 0u);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(XMPTitleHasPlaybackControl(nullptr), 87u);
}

TEST(MusicPlayer, TheFaultFlagFailsEveryQueryWithAnUntrustworthyReply) {
  ::cvars::music_player_query_fails = true;
  // Starts at 1 so that the 0 checked below must have been written by the failing call.
  int32_t answer = 1;
  EXPECT_EQ(XMPTitleHasPlaybackControl(&answer), 1627u);
  EXPECT_EQ(answer, 0);
  // The null check comes before the fault flag: the result is 87 and not 1627.
  EXPECT_EQ(XMPTitleHasPlaybackControl(nullptr), 87u);
  ::cvars::music_player_query_fails = false;
}

TEST(PadService, WithoutAnInputSystemNoPadIsConnected) {
  XINPUT_STATE state;
  // Fills the state with a pattern so that the zeros checked below can only come from the call,
  // which clears the state even when it reports no pad.
  std::memset(&state, 0xAB, sizeof(state));
  EXPECT_EQ(XInputGetState(0, &state), kErrorDeviceNotConnected);
  EXPECT_EQ(state.dwPacketNumber, 0u);
  EXPECT_EQ(state.Gamepad, XINPUT_GAMEPAD{});
  EXPECT_EQ(XInputGetState(4, &state), kErrorBadArguments);
  EXPECT_EQ(XInputGetState(0, nullptr), kErrorBadArguments);
  const XINPUT_VIBRATION vibration{100, 200};
  EXPECT_EQ(XInputSetState(1, &vibration), kErrorDeviceNotConnected);
  // An index out of range is told apart from an absent pad: 1 is valid but not connected, while 9
  // is a bad argument.
  EXPECT_EQ(XInputSetState(9, &vibration), kErrorBadArguments);
}

}  // namespace
}  // namespace zev::kernel
