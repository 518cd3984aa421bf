// The Player's power-up timers, shield blink, freeze cut and the shared expiry-cue throttle, with
// the tick count injected.
#include "audio/cues/cue_ids.h"
#include "objects/player/player.h"
#include "objects/player/player_controls.h"
#include "objects/side_ranking.h"
#include "tests/actors/actor_fixtures.h"

namespace prismora::test {
namespace {

using title::Player;

class PlayerTimersTest : public ActorTest {
 protected:
  // Gives a ship in slot 0 of side 0 with the appearing flag cleared, so a test starts from a ship
  // that has already arrived.
  Player* Ship() {
    Player* p = title::player_spawn({0.0f, 0.0f}, 0, 0, 0, 0, 0, 0);
    p->flags &= ~title::kFlagAppearing;
    return p;
  }
};

// The second start lies 16 ticks before the 32-bit counter wraps. Twenty milliseconds later the
// tick is 4, and the unsigned difference 4 - 0xFFFFFFF0 is still 20, so the throttle must work on
// differences and not compare ticks directly.
TEST_F(PlayerTimersTest, TwoTimersExpiringInOneFramePlayOneCueAlsoAcrossTheTickWrap) {
  const uint32_t starts[] = {5000u, 0xFFFFFFF0u};
  for (uint32_t start : starts) {
    // Places the last cue a full second back, so the first expiry of each round is outside the
    // window whatever the round before left behind.
    title::player_last_timer_cue_ms = start - 1000u;
    Record().tick = start;
    Player* p = Ship();
    p->boost_time = 0.01f;
    p->magnet_time = 0.01f;
    Cues().clear();
    p->update();
    EXPECT_EQ(CueCount(title::kCuePowerUpBoostOver) + CueCount(title::kCuePowerUpMagnetOver), 1)
        << "start " << start;
    // Of two timers that end in the same update, the boost is the one heard, so its expiry is
    // handled ahead of the magnet's.
    EXPECT_EQ(CueCount(title::kCuePowerUpBoostOver), 1);
    // 20 ms later, past the wrap for the second start: still within the window.
    Record().tick = start + 20u;
    p->spread_time = 0.01f;
    p->update();
    EXPECT_EQ(CueCount(title::kCuePowerUpSpreadOver), 0) << "start " << start;
    // 40 ms after the first: the window is over.
    Record().tick = start + 40u;
    // The suppressed cue at 20 ms must not restart the window. If it did, this expiry would be
    // only 20 ms after it and would stay silent too.
    p->slow_time = 0.01f;
    p->update();
    EXPECT_EQ(CueCount(title::kCuePowerUpSlowOver), 1) << "start " << start;
    title::objects_delete_all();
  }
}

// The blink runs in cycles of ten frames: 0 to 4 show the shield and 5 to 9 hide it, with the
// warning cue on frame 4, the edge of the shown half. Above one second left the shield is shown
// steadily.
TEST_F(PlayerTimersTest, ShieldBlinksInItsLastSecondWithTheWarningAtFour) {
  Player* p = Ship();
  p->shield_time = 1.2f;
  int shown_frames = 0, hidden_frames = 0;
  while (p->shield_time > 0.0f) {
    Cues().clear();
    p->update();
    // The update that ends the shield has no blink frame to compare, so its result is checked
    // after the loop.
    if (p->shield_time <= 0.0f) break;
    if (p->shield_time >= 1.0f) {
      EXPECT_EQ(p->shield_shown, 1);
      continue;
    }
    // The frame number comes from the time left after the update, the same value the ship's state
    // is compared with.
    const int n = title::player_shield_blink_frame(p->shield_time) % 10;
    EXPECT_EQ(p->shield_shown, n <= 4 ? 1 : 0) << "blink frame " << n;
    EXPECT_EQ(p->outline_count, n <= 4 ? title::kShipShieldOutlinePoints
                                       : title::kShipOutlinePoints);
    EXPECT_EQ(CueCount(title::kCueShieldWarning), n == 4 ? 1 : 0) << "blink frame " << n;
    (n <= 4 ? shown_frames : hidden_frames)++;
  }
  // Without these counts the loop could pass while showing only one half of the cycle.
  EXPECT_GT(shown_frames, 20);
  EXPECT_GT(hidden_frames, 20);
  EXPECT_EQ(p->shield_shown, 0);
  EXPECT_EQ(p->outline, title::player_ship_outline);
}

// The cut applies only while all the players are frozen at once, which would otherwise leave
// nobody able to act for the whole freeze.
TEST_F(PlayerTimersTest, WhenEveryPlayerIsFrozenEachFreezeIsCut) {
  Player* a = Ship();
  Player* b = title::player_spawn({50.0f, 0.0f}, 1, 1, 0, 1, 0, 0);
  b->flags &= ~title::kFlagAppearing;
  a->freeze_time = 8.0f;
  b->freeze_time = 8.0f;
  a->update();
  EXPECT_EQ(a->freeze_time, title::player_shield_hold_time * title::frame_time);
  // The shield is one frame short of the hold time, as after a single step of its countdown.
  EXPECT_EQ(a->shield_time, title::player_shield_hold_time - title::frame_time);
  // The first ship's freeze was shortened, not ended, so the second still finds everyone frozen
  // and is cut as well.
  b->update();
  EXPECT_LT(b->freeze_time, 0.1f);

  // With one player free, a freeze runs its course.
  b->freeze_time = 0.0f;
  a->freeze_time = 8.0f;
  a->update();
  // One update may take only its own frame from the eight seconds.
  EXPECT_GT(a->freeze_time, 7.9f);
}

// Both sticks are pushed right over, one to steer and one to aim. The velocity starts at zero so
// that the slightest thrust would show, and an empty bullet list shows that the aim fired nothing.
TEST_F(PlayerTimersTest, AFrozenShipNeitherSteersNorFires) {
  Player* p = Ship();
  p->freeze_time = 5.0f;
  p->velocity = {0.0f, 0.0f};
  SetStick(0, false, 1.0f, 0.0f);
  SetStick(0, true, 0.0f, 1.0f);
  p->update();
  EXPECT_EQ(p->velocity.x, 0.0f);
  EXPECT_EQ(title::object_lists[title::kListBullets].next,
            &title::object_lists[title::kListBullets]);
}

TEST_F(PlayerTimersTest, ReentryFadeRisesThenFalls) {
  Player* p = Ship();
  title::game_state.slots[0].reentry = 1;
  // One update uses up the re-entry request and starts the fade, so the request cannot start it a
  // second time.
  p->update();
  EXPECT_EQ(title::game_state.slots[0].reentry, 0);
  EXPECT_GT(p->fade, 0.0f);
  for (int i = 0; i < 200; ++i) p->update();
  EXPECT_EQ(p->fade, 0.0f);
}

// Two sides of one ship each: the ranking marks the slots of a side whose rank changed, and only
// that side's ship shows its label, which then fades out and stays out.
TEST_F(PlayerTimersTest, ARankChangeShowsTheLabelOfThatSideOnlyAndItFadesOut) {
  title::game_state.multiplayer = 1;
  title::game_state.rank_timer = 0.0f;
  title::game_state.side_count = 2;
  title::game_state.slot_count = 2;
  for (int32_t j = 0; j < 2; ++j) {
    // Each side holds the slot of its own number, since the ranking reaches a ship's slot through
    // its side's member list.
    title::game_state.sides[j].member_count = 1;
    title::game_state.sides[j].member_slots[0] = j;
    title::game_state.sides[j].lives = 1;
  }
  Player* first = Ship();
  Player* second = title::player_spawn({50.0f, 0.0f}, 1, 1, 1, 1, 0, 0);
  second->flags &= ~title::kFlagAppearing;
  title::game_state.sides[0].score = 100;
  title::game_state.sides[1].score = 0;
  title::sides_assign_ranks();  // side 0 keeps rank 0, side 1 becomes second
  first->update();
  second->update();
  EXPECT_EQ(first->rank_label_fade, 0.0f);
  // The label is at exactly 1 after the update that saw the mark, so the fading begins with the
  // next update.
  EXPECT_EQ(second->rank_label_fade, 1.0f);
  EXPECT_EQ(title::game_state.slots[1].rank_changed, 0) << "the update clears the byte";

  title::game_state.sides[1].score = 500;  // the sides swap places
  title::sides_assign_ranks();
  first->update();
  EXPECT_EQ(first->rank_label_fade, 1.0f);

  // A full label divided by the loss per update gives the number of updates. At a loss of 0.01
  // that would be 100, and the two extra cover the truncating cast and float rounding.
  const int frames_to_fade = static_cast<int>(1.0f / (title::player_rank_label_fade_rate *
                                                      title::frame_time)) + 2;
  for (int i = 0; i < frames_to_fade; ++i) first->update();
  EXPECT_EQ(first->rank_label_fade, 0.0f);
  first->update();
  EXPECT_EQ(first->rank_label_fade, 0.0f) << "the fade never goes below zero";
}

}  // namespace
}  // namespace prismora::test
