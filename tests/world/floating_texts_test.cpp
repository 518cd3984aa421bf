/*
 * Checks the two stores of floating texts: a ring whose entries retire frame by frame, filled by
 * floating_text_printf_a, and a table of timed texts with their own lifetimes, filled by
 * floating_text_printf_b. Both are global, so the fixture empties them before and after each test.
 * It also sets frame_time to 1, so that each update ages a timed text by one whole unit.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "render/frame/frame_globals.h"
#include "render/text/stroke_text.h"
#include "tests/support/text_recorder.h"
#include "tests/world/world_test_support.h"
#include "world/arena.h"
#include "world/floating_texts.h"

namespace title {
namespace {

class FloatingTextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prismora::test::world::BuildWorldGlobalsOnce();
    floating_texts_reset();
    frame_time = 1.0f;
  }
  void TearDown() override {
    floating_texts_reset();
    frame_time = 1.0f / 60.0f;
  }
};

TEST_F(FloatingTextsTest, AnEmptyFreeCountStoresNothing) {
  // Set by hand to look like a full ring; head and created count must then stay where they were.
  floating_ring_free = 0;
  floating_text_printf_a({1.0f, 2.0f}, 1.0f, 0, "%d", 50);
  EXPECT_EQ(floating_ring_head, 0);
  EXPECT_EQ(floating_ring_created, 0);
  EXPECT_EQ(floating_ring_free, 0);
}

TEST_F(FloatingTextsTest, TextsOfOneFrameRetireTogetherOnTheThirtyFirstUpdate) {
  for (int i = 0; i < 3; ++i) floating_text_printf_a({0.0f, 0.0f}, 1.0f, 1, "%d", i);
  floating_texts_update();  // closes their frame
  // Read after the closing update, so the count of thirty unchanged updates starts from a closed
  // frame. The next update frees all three texts at once.
  const int32_t free_after_close = floating_ring_free;
  for (int u = 1; u < 31; ++u) {
    floating_texts_update();
    ASSERT_EQ(floating_ring_free, free_after_close) << "update " << u;
  }
  floating_texts_update();
  EXPECT_EQ(floating_ring_free, free_after_close + 3);
  EXPECT_EQ(floating_ring_tail, 3);
}

TEST_F(FloatingTextsTest, LongTextsAreCutAndTerminated) {
  floating_text_printf_a({0.0f, 0.0f}, 1.0f, 0, "%s", "abcdefghijklmnopqrst");
  // Fifteen characters and the terminator are kept.
  EXPECT_STREQ(floating_ring[0].text, "abcdefghijklmno");
  floating_text_printf_b({0.0f, 0.0f}, 3.0f, 0, "%s%s", "0123456789abcdefghij",
                         "ABCDEFGHIJKLMNOPQRST");
  // 40 characters go in and 31 stay, so the cut falls inside the second string.
  EXPECT_EQ(std::strlen(floating_timed_texts[0].text), 31u);
}

TEST_F(FloatingTextsTest, TimedTextsFadeInTheirLastUnitAndFreeTheirSlot) {
  floating_text_printf_b({0.0f, 0.0f}, 3.0f, 7, "X");
  // A reference to the slot, so it follows the updates and the change of age below.
  const TimedFloatingText& t = floating_timed_texts[0];
  floating_texts_update();
  floating_texts_update();
  EXPECT_EQ(t.age, 2.0f);
  EXPECT_EQ(floating_text_timed_fade(t), 1.0f);
  // Half a unit is left of the lifetime of 3, so the fade has begun; at age 2, with a whole unit
  // left, it was still 1. The next update takes the age to 3.5 and frees the slot for the next
  // text.
  floating_timed_texts[0].age = 2.5f;
  EXPECT_LT(floating_text_timed_fade(t), 1.0f);
  floating_texts_update();
  EXPECT_GE(t.age, t.lifetime);
  floating_text_printf_b({5.0f, 0.0f}, 1.0f, 0, "Y");
  EXPECT_STREQ(floating_timed_texts[0].text, "Y");

  const Vec4 white = floating_text_colour(7, 0.3f, true);
  EXPECT_EQ(white.x, 1.0f);
  EXPECT_EQ(white.w, 1.0f);
}

TEST_F(FloatingTextsTest, AFullTimedTableDropsTheText) {
  for (int i = 0; i < kTimedFloatingTexts; ++i) floating_text_printf_b({0, 0}, 5.0f, 0, "%d", i);
  floating_text_printf_b({0, 0}, 5.0f, 0, "late");
  // A full table refuses the new text and overwrites none of the old ones.
  for (const TimedFloatingText& t : floating_timed_texts) EXPECT_STRNE(t.text, "late");
}

// A text made at a wall (a kill there) is moved along it until its whole box is inside the
// arena; one made well inside is drawn where it was made, centred on its point.
TEST_F(FloatingTextsTest, TextsAtTheWallsAreDrawnInsideTheArena) {
  struct Case {
    const char* what;
    Point2 at;
    bool moved_along_x;  // the top wall's text moves down, not along x
  };
  // Here the top wall is at negative y. The left wall's text is even made 20 units outside the
  // arena.
  const Case cases[] = {{"the middle", {0.0f, 0.0f}, false},
                        {"the right wall", {arena_extent_x, 10.0f}, true},
                        {"the left wall", {-arena_extent_x - 20.0f, 10.0f}, true},
                        {"the top wall", {0.0f, -arena_extent_y}, false},
                        {"the bottom right corner", {arena_extent_x, arena_extent_y}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    floating_texts_reset();
    floating_text_printf_b(c.at, 3.0f, 7, "%s", "MULTIPLIER 10");
    prismora::test::TextRecorder recorder;
    floating_texts_draw();
    ASSERT_EQ(recorder.texts.size(), 1u);
    const prismora::test::DrawnText& t = recorder.texts[0];
    // x is the middle of the text, so half its width counts to each side, while its height runs
    // from y to y + sy.
    const float half = 0.5f * text_measure(t.text.c_str()) * t.sx;
    EXPECT_GE(t.x - half, -arena_extent_x + text_wall_margin - 1e-3f);
    EXPECT_LE(t.x + half, arena_extent_x - text_wall_margin + 1e-3f);
    EXPECT_GE(t.y, -arena_extent_y + text_wall_margin - 1e-3f);
    EXPECT_LE(t.y + t.sy, arena_extent_y - text_wall_margin + 1e-3f);
    // Compared exactly: a text that needs no move along x must keep its x to the bit.
    EXPECT_EQ(t.x != c.at.x, c.moved_along_x);
  }
}

}  // namespace
}  // namespace title
