/*
 * Checks pad input replayed from text. ParsePadTimeline turns the text into a timeline or fills in
 * an error with a line number, and StateAt gives a pad's state at a frame. The replay tests go the
 * whole way: cvars::input_replay names the file, the input system loads it when created,
 * XInputGetState polls it and NotifyPresent moves on to the next frame. The flag and the count of
 * presented frames belong to the process, so the tests clear the one and write frame numbers
 * relative to the other.
 */
#include "runtime/input/pad_timeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/base/frame_events.h"
#include "runtime/cvar/runtime_flags.h"
#include "runtime/input/input_system.h"
#include "tests/kernel/log_lines.h"
#include "tests/support/e2e.h"

namespace zev::input {
namespace {

using kernel::XINPUT_GAMEPAD;

TEST(PadTimeline, MalformedLinesAreRefusedWithTheirLineNumber) {
  struct Case {
    const char* what;
    const char* text;
    uint32_t line;
    const char* message;
  } cases[] = {
      {"too few fields", "1 0 A 0 0 0 0 0 0\n", 1, "expected 10 fields"},
      {"too many fields", "1 0 A 0 0 0 0 0 0 1 1\n", 1, "expected 10 fields"},
      {"frame 0", "# header\n0 0 - 0 0 0 0 0 0 1\n", 2, "frame '0'"},
      {"frame not a number", "x 0 - 0 0 0 0 0 0 1\n", 1, "frame 'x'"},
      {"pad 4", "1 4 - 0 0 0 0 0 0 1\n", 1, "pad '4'"},
      {"unknown button", "1 0 A+Z 0 0 0 0 0 0 1\n", 1, "unknown button 'Z'"},
      {"empty button between joins", "1 0 A++B 0 0 0 0 0 0 1\n", 1, "empty button name"},
      {"axis above range", "1 0 - 32768 0 0 0 0 0 1\n", 1, "lx '32768'"},
      {"axis below range", "1 0 - 0 0 0 -32769 0 0 1\n", 1, "ry '-32769'"},
      {"axis with trailing text", "1 0 - 0 5x 0 0 0 0 1\n", 1, "ly '5x'"},
      {"trigger above range", "1 0 - 0 0 0 0 256 0 1\n", 1, "lt '256'"},
      {"negative trigger", "1 0 - 0 0 0 0 0 -1 1\n", 1, "rt '-1'"},
      {"connected 2", "1 0 - 0 0 0 0 0 0 2\n", 1, "connected '2'"},
      {"frames out of order", "5 0 - 0 0 0 0 0 0 1\n4 1 - 0 0 0 0 0 0 1\n", 2, "frame 4 comes after frame 5"},
      {"pad twice in a frame", "5 0 - 0 0 0 0 0 0 1\n5 0 A 0 0 0 0 0 0 1\n", 2, "already has a line"},
      {"NUL byte", "1 0 - 0 0 0 0 0 0 1\n\n1\0", 3, "NUL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TimelineError error;
    // Texts with a NUL byte need their full length.
    const std::string_view text(c.text, std::string_view(c.text).size() +
                                            (std::string_view(c.what) == "NUL byte" ? 2 : 0));
    EXPECT_FALSE(ParsePadTimeline(text, &error));
    EXPECT_EQ(error.line, c.line);
    EXPECT_NE(error.what.find(c.message), std::string::npos) << error.what;
  }
}

TEST(PadTimeline, EachLineHoldsUntilThePadsNextLine) {
  TimelineError error;
  // The text also covers the looser forms the parser accepts: CRLF and LF endings, a blank line,
  // trailing comments, runs of spaces, a leading tab, button names in either case and a last line
  // with no newline.
  auto timeline = ParsePadTimeline(
      "# frame pad buttons lx ly rx ry lt rt connected\r\n"
      "\n"
      "1 0 -            0 0 0 0 0 0 1   # pad 0 at rest from the first frame\n"
      "3 0 a+Start+up   -32768 32767 10 -10 255 7 1\n"
      "3 2 LB+RB+LS+RS  0 0 0 0 0 0 1\n"
      "5 0 -            0 0 0 0 0 0 0\n"
      "\t6 0 X+Y+BACK+DOWN+LEFT+RIGHT+B 0 0 0 0 0 0 1",
      &error);
  ASSERT_TRUE(timeline) << error.line << ": " << error.what;
  struct Case {
    uint64_t frame;
    uint32_t pad;
    bool connected;
    // The fields are in struct order, triggers before sticks, while the text puts them last:
    // "-32768 32767 10 -10 255 7" becomes 255, 7, -32768, 32767, 10, -10.
    XINPUT_GAMEPAD expected;
    // How many of the pad's own lines have taken effect. Pad 0 has lines at frames 1, 3, 5 and 6,
    // so it reads 2 at frames 3 and 4, and still 4 at frame 1000; a pad before its first line
    // reads 0.
    uint32_t sequence;
  } cases[] = {
      {1, 0, true, {}, 1},
      {2, 0, true, {}, 1},
      {3, 0, true, {kernel::kXInputA | kernel::kXInputStart | kernel::kXInputDpadUp, 255, 7, -32768, 32767, 10, -10}, 2},
      {4, 0, true, {kernel::kXInputA | kernel::kXInputStart | kernel::kXInputDpadUp, 255, 7, -32768, 32767, 10, -10}, 2},
      {5, 0, false, {}, 3},
      {6, 0, true, {kernel::kXInputB | kernel::kXInputX | kernel::kXInputY | kernel::kXInputBack | kernel::kXInputDpadDown | kernel::kXInputDpadLeft | kernel::kXInputDpadRight, 0, 0, 0, 0, 0, 0}, 4},
      {1000, 0, true, {kernel::kXInputB | kernel::kXInputX | kernel::kXInputY | kernel::kXInputBack | kernel::kXInputDpadDown | kernel::kXInputDpadLeft | kernel::kXInputDpadRight, 0, 0, 0, 0, 0, 0}, 4},
      {2, 2, false, {}, 0},
      {3, 2, true, {0x03C0, 0, 0, 0, 0, 0, 0}, 1},
      {9, 1, false, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "frame " << c.frame << " pad " << c.pad);
    const auto state = timeline->StateAt(c.frame, c.pad);
    EXPECT_EQ(state.connected, c.connected);
    EXPECT_EQ(state.pad, c.expected);
    EXPECT_EQ(state.sequence, c.sequence);
  }
}

// A timeline written in an editor that saves UTF-8 with a byte-order mark reads as it would
// without it, its first line included; a second mark is no part of any line.
TEST(PadTimeline, OneLeadingByteOrderMarkIsSkipped) {
  const std::string mark = "\xEF\xBB\xBF";
  TimelineError error;
  const auto timeline = ParsePadTimeline(mark + "2 0 A 0 0 0 0 0 0 1\n", &error);
  ASSERT_TRUE(timeline) << error.line << ": " << error.what;
  EXPECT_EQ(timeline->StateAt(2, 0).pad.wButtons, kernel::kXInputA);
  // Only one mark is skipped, so the second becomes part of the frame field, which is then no
  // number.
  EXPECT_FALSE(ParsePadTimeline(mark + mark + "2 0 A 0 0 0 0 0 0 1\n", &error));
  EXPECT_EQ(error.line, 1u);
}

// Runs a replay through the input system and the pad service as the title would: one poll of
// the four pads per frame, then a present. Gives one text line per frame.
std::vector<std::string> ReplayFrames(int frames) {
  auto input = CreateDefaultInputSystem(true);
  EXPECT_TRUE(input);
  // An ASSERT cannot be used in a function that returns a value, so the failure is recorded above
  // and the function leaves by hand.
  if (!input) return {};
  std::vector<std::string> trace;
  // Frames count from the first present of the process; replays start wherever the run is.
  const uint64_t start = frame::PresentedFrames();
  for (int f = 0; f < frames; ++f) {
    std::string line;
    for (uint32_t pad = 0; pad < 4; ++pad) {
      // Zeroed for each poll, so a pad that is not connected prints 0/0 and not values left from
      // another pad.
      kernel::XINPUT_STATE state{};
      const uint32_t result = kernel::XInputGetState(pad, &state);
      line += std::to_string(result) + ":" + std::to_string(state.Gamepad.wButtons) + "/" +
              std::to_string(state.Gamepad.sThumbLX) + " ";
    }
    // The frame being polled is the one the next present completes, hence the + 1: with 10 frames
    // presented at the start, the first row is 10 + 1 - 10 = 1.
    trace.push_back(std::to_string(frame::PresentedFrames() + 1 - start) + " " + line);
    frame::NotifyPresent();
  }
  return trace;
}

// The timeline for a replay that starts now: frame numbers count from the process's first
// present, and earlier tests have presented frames already.
std::string TimelineFromNow() {
  const uint64_t base = frame::PresentedFrames();
  const std::pair<uint64_t, const char*> lines[] = {
      {1, "0 - 0 0 0 0 0 0 1"},   {2, "1 A 100 0 0 0 0 0 1"}, {2, "3 B 0 0 0 0 0 0 1"},
      {3, "2 X -5 0 0 0 0 0 1"},  {4, "1 - 0 0 0 0 0 0 0"},   {4, "0 START 0 0 0 0 0 0 1"},
  };
  std::string text;
  // With 10 frames already presented, the entry {2, "1 A 100 ..."} becomes "12 1 A 100 ...". The
  // entries stay in frame order because the parser refuses a frame that goes back; pads within a
  // frame may come in any order.
  for (const auto& [frame, rest] : lines) text += std::to_string(base + frame) + " " + rest + "\n";
  return text;
}

TEST(PadReplay, ATimelineDrivesTheFourPadsFrameExactlyOnEveryRun) {
  prismora::test::TempDir dir;
  const auto file = dir / "replay.txt";
  cvars::input_replay = file.string();
  prismora::test::WriteFile(file, TimelineFromNow());
  const auto first = ReplayFrames(5);
  // Written again because the first run presented five frames, which leaves the frame numbers in
  // the old file behind.
  prismora::test::WriteFile(file, TimelineFromNow());
  const auto second = ReplayFrames(5);
  cvars::input_replay.clear();
  // Each pad prints result:buttons/left stick x, where 1167 is ERROR_DEVICE_NOT_CONNECTED. Pad 1
  // holds A (4096) for frames 2 and 3 and is unplugged at 4; frame 5 has no lines and repeats
  // frame 4.
  const std::vector<std::string> expected = {
      "1 0:0/0 1167:0/0 1167:0/0 1167:0/0 ",
      "2 0:0/0 0:4096/100 1167:0/0 0:8192/0 ",
      "3 0:0/0 0:4096/100 0:16384/-5 0:8192/0 ",
      "4 0:16/0 1167:0/0 0:16384/-5 0:8192/0 ",
      "5 0:16/0 1167:0/0 0:16384/-5 0:8192/0 ",
  };
  EXPECT_EQ(first, expected);
  EXPECT_EQ(second, expected);
}

TEST(PadReplay, AMissingOrMalformedTimelineIsRefusedAtStartWithFileAndLine) {
  prismora::test::TempDir dir;
  const auto bad = dir / "bad.txt";
  prismora::test::WriteFile(bad, "1 0 - 0 0 0 0 0 0 1\n2 7 - 0 0 0 0 0 0 1\n");
  test_support::LogLines log("input");
  cvars::input_replay = bad.string();
  // A bad timeline stops the input system from being created at all, instead of letting it run
  // with the lines before the fault.
  EXPECT_FALSE(CreateDefaultInputSystem(false));
  EXPECT_TRUE(log.Contains({bad.string() + ":2:", "pad '7'"}));
  cvars::input_replay = (dir / "missing.txt").string();
  EXPECT_FALSE(CreateDefaultInputSystem(false));
  EXPECT_TRUE(log.Contains({"missing.txt", "cannot be read"}));
  cvars::input_replay.clear();
}

}  // namespace
}  // namespace zev::input
