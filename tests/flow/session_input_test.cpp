// The session's input: which pads are read, first-frame presses, the diagonal lock-out, the pad
// that pressed Start or A, and the analog sums after the dead zone and the clamp.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "flow/game_flow.h"
#include "tests/flow/flow_fixtures.h"

namespace {

using flow_test::PadState;
using title::kInputA;
using title::kInputDown;
using title::kInputRight;
using title::kInputStart;
using title::kInputUp;
using zev::kernel::kXInputA;
using zev::kernel::kXInputDpadRight;
using zev::kernel::kXInputDpadUp;
using zev::kernel::kXInputStart;

class SessionInputTest : public flow_test::FlowTest {};

TEST_F(SessionInputTest, WhichPadsAreRead) {
  struct Case {
    const char* what;
    int32_t state;
    int32_t current_user;
    int32_t owner;
    int32_t pad_with_start;
    bool seen;
  };
  // Outside a game a current user of -1 opens all four pads, and a valid one narrows reading to
  // that pad. In a game the owner's pad wins, even over a different current user, as the row with
  // user 1 and owner 3 shows.
  const Case cases[] = {
      {"no current user: any of the four pads", title::kSessionNone, -1, 0, 2, true},
      {"no current user: pad 0 too", title::kSessionNone, -1, 0, 0, true},
      {"a current user: only that pad", title::kSessionNone, 1, 0, 1, true},
      {"a current user: another pad is not read", title::kSessionNone, 1, 0, 2, false},
      {"in a game: the owner's pad", title::kSessionPaused, -1, 3, 3, true},
      {"in a game: another pad is not read", title::kSessionPaused, 1, 3, 1, false},
      {"a current user of 7: nothing is read", title::kSessionNone, 7, 0, 0, false},
  };
  for (const Case& c : cases) {
    // Called by hand because the framework runs it once per test, and each case needs its pads and
    // session fresh.
    SetUp();
    title::session.state = c.state;
    title::session.current_user = c.current_user;
    title::session.owner_pad = c.owner;
    SetPad(c.pad_with_start, PadState{true, kXInputStart});
    const title::SessionInput in = Frame();
    EXPECT_EQ((in.held & kInputStart) != 0, c.seen) << c.what;
    // When no pad that is read holds Start, the index is -1 and not 0, so callers can tell it from
    // pad 0.
    EXPECT_EQ(in.pad_index, c.seen ? c.pad_with_start : -1) << c.what;
  }
}

TEST_F(SessionInputTest, AHeldButtonIsPressedOnlyInItsFirstFrame) {
  SetPad(0, PadState{true, kXInputA});
  std::vector<uint32_t> pressed;
  for (int f = 0; f < 3; ++f) pressed.push_back(Frame().pressed & kInputA);
  // The release frame is needed: a press is a change from up to down, so without it the button
  // would still count as held.
  SetPad(0, PadState{});
  pressed.push_back(Frame().pressed & kInputA);
  SetPad(0, PadState{true, kXInputA});
  pressed.push_back(Frame().pressed & kInputA);
  EXPECT_EQ(pressed, (std::vector<uint32_t>{kInputA, 0, 0, 0, kInputA}));
}

TEST_F(SessionInputTest, RightIsDroppedWhileUpIsHeldAndFiveFramesAfter) {
  SetPad(0, PadState{true, kXInputDpadUp});
  EXPECT_NE(Frame().pressed & kInputUp, 0u);
  SetPad(0, PadState{true, static_cast<uint16_t>(kXInputDpadUp | kXInputDpadRight)});
  const title::SessionInput diagonal = Frame();
  EXPECT_EQ(diagonal.pressed & kInputRight, 0u) << "right dropped while up is held";
  EXPECT_NE(diagonal.pressed_raw & kInputRight, 0u) << "the raw word keeps it";
  // Up released: right is re-pressed in each frame below, and dropped for five frames.
  std::vector<bool> right_pressed;
  // Each pass takes two frames, a release and a press, as a held button gives no new press. Right
  // is thus pressed in frames 2, 4 and 6 after up is let go; the first two fall within the five
  // blocked frames and the third gets through.
  for (int f = 0; f < 7; ++f) {
    SetPad(0, PadState{});
    Frame();
    SetPad(0, PadState{true, kXInputDpadRight});
    right_pressed.push_back((Frame().pressed & kInputRight) != 0);
  }
  // Each pair of frames counts the block down twice: released at frame 0 of the pairs.
  EXPECT_EQ(right_pressed, (std::vector<bool>{false, false, true, true, true, true, true}));
}

// With no current user both pads are read in turn, and the later one replaces the index found
// before it.
TEST_F(SessionInputTest, TheHighestPadHoldingStartGivesThePadIndex) {
  SetPad(1, PadState{true, kXInputStart});
  SetPad(3, PadState{true, kXInputStart});
  EXPECT_EQ(Frame().pad_index, 3);
}

TEST_F(SessionInputTest, DeadZoneAndClampApplyPerPadBeforeTheSums) {
  struct Case {
    const char* what;
    int16_t ly0, ly1;
    float sum;
  };
  // Stick y reads down positive: a raw -32768 is +1.
  const Case cases[] = {
      {"two small tilts stay 0 although their sum passes the dead zone", -6000, -6000, 0.0f},
      {"full tilts are replaced by the limit", -32768, -32768, 2.0f},
      {"a middle tilt passes unchanged", -16384, 0, 16383.5f / 32767.5f},
  };
  // A raw -6000 is about 0.18, inside the dead zone, so each pad gives 0 although the plain sum
  // would be 0.37. Two full tilts give 1 each, and their sum of 2 is not clamped again.
  for (const Case& c : cases) {
    SetUp();
    SetPad(0, PadState{true, 0, 0, c.ly0});
    SetPad(1, PadState{true, 0, 0, c.ly1});
    EXPECT_NEAR(Frame().left_y, c.sum, 1e-5f) << c.what;
  }
}

TEST(PadAxisFilter, DeadZoneClampAndNaN) {
  struct Case {
    float in, out;
  };
  // Values between the dead zone and the upper limit pass through unscaled: 0.25 stays 0.25, while
  // 0.24 becomes 0. From 0.95 on the result snaps to full, with the sign kept.
  const Case cases[] = {{0.1f, 0.0f},  {-0.24f, 0.0f}, {0.25f, 0.25f}, {0.6f, 0.6f},
                        {0.95f, 1.0f}, {-0.97f, -1.0f}, {2.0f, 1.0f}};
  for (const Case& c : cases) EXPECT_EQ(title::pad_axis_filter(c.in), c.out) << c.in;
  // NaN fails every ordinary comparison, so it needs a defined result; a 0 here keeps it from
  // spreading into the sums over the pads.
  EXPECT_EQ(title::pad_axis_filter(std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

}  // namespace
