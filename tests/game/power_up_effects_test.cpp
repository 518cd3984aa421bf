// What an effect PowerUp gives: the rank class of the collecting player's side, the table it
// picks, mode 4's redraw of the spread effect (bounded), each effect's timers, text and cue in
// their order, and the labels drawn over PowerUps and ranked players.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "objects/player/blast.h"
#include "objects/type_ids.h"
#include "objects/power_ups/power_up_hooks.h"
#include "objects/power_ups/power_up.h"
#include "render/text/stroke_text.h"
#include "tests/game/attractor_fixtures.h"
#include "tests/game/batch_fixtures.h"
#include "tests/support/text_recorder.h"
#include "world/arena.h"

namespace prismora::test {
namespace {

using title::PlayerBase;
using title::Point2;

// Sets up sides, ranks and players in the shared game state, calls the PowerUp effect and label
// functions directly, and checks what they leave in the players' timers and in two records. The
// world's recorder keeps the texts, cues and debris that effects ask for, in call order; the label
// tests add a second record of the texts drawn. Sides must run before a rank or rank label is
// asked for, because the place of a side is read from the state it fills. Tables are driven row by
// row, so a row clears or deletes what the previous one left.
class PowerUpEffects : public WaveWorld {
 protected:
  // Side and slot get the same number, which matches the member slots that Sides writes. The
  // player is not entered in game_state.slots; a test that needs the slot to lead to the player
  // sets that pointer itself.
  static FixturePlayer* SidePlayer(Point2 at, int32_t side) {
    FixturePlayer* p = MakePlayer(at);
    p->side = side;
    p->slot = side;
    return p;
  }
  // Sides 0..n-1 with these ranks, each with one member slot.
  static void Sides(std::initializer_list<int32_t> ranks) {
    // The position in the list is the side number: {0, 1, 2} fills sides and slots 0 to 2 and sets
    // both counts to 3. Entries past the list keep their old contents.
    int32_t s = 0;
    for (int32_t rank : ranks) {
      title::game_state.sides[s].rank = rank;
      title::game_state.sides[s].member_count = 1;
      title::game_state.sides[s].member_slots[0] = s;
      title::game_state.slots[s].in_play = 1;
      ++s;
    }
    title::game_state.side_count = s;
    title::game_state.slot_count = s;
  }
};

// Class 0 is the sole leader, 2 the sole last and 1 everything else, including cases where no
// ranking is possible.
TEST_F(PowerUpEffects, TheRankClassFollowsTheSidesPlace) {
  struct Case {
    const char* what;
    std::initializer_list<int32_t> ranks;
    int32_t side;
    int32_t rank_class;
  };
  // With ranks {0, 1} side 0 gets class 0 and side 1 gets class 2. Equal ranks {0, 0} leave no
  // sole leader, so side 1 gets 1, and so does side 3 when only two sides exist.
  const Case cases[] = {
      {"one side: middle", {0}, 0, 1},
      {"sole leader of two", {0, 1}, 0, 0},
      {"sole last of two", {0, 1}, 1, 2},
      {"tied for first", {0, 0}, 1, 1},
      {"middle of three", {0, 1, 2}, 1, 1},
      {"a side outside the ranking", {0, 1}, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Sides overwrites only the entries it is given, so without the reset the two-side row after
    // {0, 1, 2} would keep the old third side.
    ResetSidesForGame();
    Sides(c.ranks);
    FixturePlayer* p = SidePlayer({0.0f, 0.0f}, c.side);
    EXPECT_EQ(title::power_up_rank_of_player(*p), c.rank_class);
    title::objects_delete_all();
  }
}

// Comparing the two sets checks both directions: nothing outside the table is drawn and nothing in
// it is missed. Duplicates in a table collapse in the set, so the weights are not tested.
TEST_F(PowerUpEffects, EachRankClassDrawsFromItsOwnTable) {
  struct Case {
    int32_t rank_class;
    std::span<const int32_t> table;
  };
  const Case cases[] = {{0, title::power_up_effects_lead},
                        {1, title::power_up_effects_middle},
                        {2, title::power_up_effects_last}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rank_class);
    const std::set<int32_t> allowed(c.table.begin(), c.table.end());
    std::set<int32_t> seen;
    // 400 draws make a miss by chance negligible: a value with a one in ten share would be missed
    // with a chance of about 0.9^400, below 1e-18.
    for (int i = 0; i < 400; ++i) seen.insert(title::power_up_pick_effect(c.table));
    EXPECT_EQ(seen, allowed);
  }
}

TEST_F(PowerUpEffects, Mode4NeverGivesTheSpreadEffectAndGivesUpOnATableOfSixesOnly) {
  title::game_state.game_mode = title::kGameModeEdges;
  for (int i = 0; i < 10000; ++i) {
    ASSERT_NE(title::power_up_pick_effect(title::power_up_effects_last), 6) << i;
  }
  // With nothing but sixes a redraw could never succeed, so this needs the bound on the redraws.
  // The result 0 is a number for which power_up_effect does nothing.
  constexpr int32_t kOnlySixes[3] = {6, 6, 6};
  EXPECT_EQ(title::power_up_pick_effect(kOnlySixes), 0);

  // The same table in another mode gives 6 at once, which ties the redraw to the mode and not to
  // the table.
  title::game_state.game_mode = title::kGameModeLives;
  EXPECT_EQ(title::power_up_pick_effect(kOnlySixes), 6);
}

TEST_F(PowerUpEffects, EachEffectStartsItsTimersThenShowsItsTextAndPlaysItsCue) {
  const float t = title::power_up_effect_duration;
  struct Case {
    const char* what;
    int32_t effect;
    // A pointer to member lets one set of checks read a different timer in each row.
    float PlayerBase::*timer;
    bool rivals;  // the timer goes to the other sides' players, not the collector
  };
  // Effect 5 has its own test because it starts no timer and plays its cue before its text.
  const Case cases[] = {
      {"1 boost", 1, &PlayerBase::boost_time, false},
      {"2 shield", 2, &PlayerBase::shield_item_time, false},
      {"3 slow the rivals", 3, &PlayerBase::slow_time, true},
      {"4 magnet", 4, &PlayerBase::magnet_time, false},
      {"6 spread", 6, &PlayerBase::spread_time, false},
      {"7 freeze the rivals", 7, &PlayerBase::freeze_time, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixturePlayer* me = SidePlayer({0.0f, 0.0f}, 0);
    FixturePlayer* mate = SidePlayer({50.0f, 0.0f}, 0);
    FixturePlayer* rival = SidePlayer({-50.0f, 0.0f}, 1);
    // Differs from the side and slot number 0, so the id check below cannot pass on either of
    // those by accident.
    me->colour_selector = 2;
    recorder.calls.clear();
    title::power_up_effect(*me, c.effect);
    // In row 3 the collector and the mate stay at 0 and the rival gets t; in row 1 only the
    // collector gets t. The mate on side 0 checks that an effect neither spreads to the
    // collector's side nor counts it as a rival.
    EXPECT_EQ(me->*c.timer, c.rivals ? 0.0f : t);
    EXPECT_EQ(mate->*c.timer, 0.0f);
    EXPECT_EQ(rival->*c.timer, c.rivals ? t : 0.0f);
    ASSERT_EQ(recorder.calls.size(), 2u);
    EXPECT_EQ(recorder.calls[0].kind, title::ObjectCall::kTextB);
    EXPECT_EQ(recorder.calls[0].id, 2) << "the collector's colour";
    EXPECT_EQ(recorder.calls[0].scale, title::wall_bounce_factor);
    EXPECT_EQ(recorder.calls[1].kind, title::ObjectCall::kCue);
    // Effects count from 1 and the cue table from 0, so effect 7 reads entry 6.
    EXPECT_EQ(recorder.calls[1].id, title::cue_number(title::kPowerUpEffectCues[c.effect - 1]));
    title::objects_delete_all();
  }
}

TEST_F(PowerUpEffects, TheRivalEffectsWithoutRivalsChangeNothingButStillShowAndSound) {
  FixturePlayer* me = SidePlayer({0.0f, 0.0f}, 0);
  title::power_up_effect(*me, 7);
  EXPECT_EQ(me->freeze_time, 0.0f);
  EXPECT_EQ(recorder.Count(title::ObjectCall::kTextB), 1u);
  EXPECT_EQ(recorder.Cues(), std::vector<int32_t>{102});
}

TEST_F(PowerUpEffects, TheBlastEffectSetsOffABombAtThePlayerWithTheCueBeforeTheText) {
  FixturePlayer* me = SidePlayer({30.0f, 40.0f}, 0);
  auto* chaser = MakeTarget({60.0f, 40.0f});
  title::power_up_effect(*me, 5);
  ASSERT_EQ(LiveOfType(title::kTypeBlast), 1);
  const auto& blast =
      static_cast<const title::Blast&>(*title::object_lists[title::kListBlasts].next->owner);
  EXPECT_EQ(blast.kind, title::kBlastBomb);
  EXPECT_EQ(blast.position.x, 30.0f);
  // Only the end of the record is fixed, since the bomb may record calls of its own. The text is
  // the last call, so cue 6 must have come before it.
  ASSERT_GE(recorder.calls.size(), 2u);
  const RecordedCall& last = recorder.calls.back();
  EXPECT_EQ(last.kind, title::ObjectCall::kTextB);
  EXPECT_EQ(recorder.Cues().back(), 6);
  EXPECT_FALSE(me->dead()) << "the collector is the bomb's owner, never its victim";
  (void)chaser;

  // Without memory for the Blast the cue and the text still follow.
  recorder.calls.clear();
  // The first number is how many allocations still succeed, the second how many then fail; here
  // the very next one fails.
  title::world_alloc_inject_failures(0, 1);
  title::power_up_effect(*me, 5);
  EXPECT_EQ(recorder.Cues(), std::vector<int32_t>{6});
  EXPECT_EQ(recorder.Count(title::ObjectCall::kTextB), 1u);
}

TEST_F(PowerUpEffects, OutOfRangeRankClassesAndKindsApplyNothing) {
  FixturePlayer* me = SidePlayer({0.0f, 0.0f}, 0);
  // A copy of the generator before the calls. If nothing was drawn, the next word of the copy and
  // of the game's generator are equal.
  title::MtRandom before = title::game_rng;
  title::power_up_apply(*me, 3);
  title::power_up_apply(*me, -1);
  title::power_up_effect(*me, 0);
  title::power_up_effect(*me, 8);
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_EQ(title::rng_next_u32(title::game_rng), title::rng_next_u32(before)) << "no draw";
}

// Drawing labels needs the vertex ring and open batches. The ring is made once for the whole
// suite, while the batches are opened after the world is set up and closed before it is torn down,
// in every test.
class PowerUpLabels : public PowerUpEffects {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(title::vertex_ring_create()); }
  static void TearDownTestSuite() { title::vertex_ring_destroy(); }
  void SetUp() override {
    PowerUpEffects::SetUp();
    ReopenBatches();
  }
  void TearDown() override {
    CloseBatches();
    PowerUpEffects::TearDown();
  }
  TextRecorder drawn;
};

TEST_F(PowerUpLabels, TheHintShowsOverEveryPowerUpUntilTheLabelTimeFadingInTheLastSecond) {
  auto* p = title::power_up_construct({100.0f, 50.0f}, 3);
  // Deferred deletion leaves the object in its list until the queue is worked off, so two PowerUps
  // are still there to be labelled.
  title::object_defer_delete(title::power_up_construct({-100.0f, 50.0f}, 3));
  struct Case {
    const char* what;
    float clock;
    size_t texts;
    float fade;
  };
  // The fade is the number of seconds left, capped at 1: with 0.5 left the colour is halved, and
  // with 0 left no text is drawn at all.
  const Case cases[] = {
      {"at the start: full", 0.0f, 2, 1.0f},
      {"half a second left: half", title::power_up_label_time - 0.5f, 2, 0.5f},
      {"over: none", title::power_up_label_time, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    drawn.Clear();
    title::game_state.game_clock = c.clock;
    title::power_up_labels_draw();
    ASSERT_EQ(drawn.texts.size(), c.texts) << "dead PowerUps still in the list are labelled too";
    if (c.texts == 0) continue;
    // The expected offset is power_up_start_speed, the value that also goes into the drift draw at
    // construction, so changing it moves this expectation too.
    EXPECT_FLOAT_EQ(drawn.texts[0].x, 100.0f + title::power_up_start_speed);
    EXPECT_NEAR(drawn.texts[0].colour.x, p->colour.x * c.fade, 1e-4f);
  }
}

TEST_F(PowerUpLabels, ARankLabelShowsOverEachPlayerWhoseFadeIsUp) {
  title::game_state.game_clock = title::power_up_label_time;  // no hints
  Sides({0, 1});
  FixturePlayer* shown = SidePlayer({10.0f, 0.0f}, 0);
  FixturePlayer* hidden = SidePlayer({-10.0f, 0.0f}, 1);
  title::game_state.slots[0].player = shown;
  title::game_state.slots[1].player = hidden;
  shown->rank_label_fade = 0.5f;
  // With shield time running, the label is expected at the offset rank_label_offset_marked. The
  // fade goes into the alpha here, while the hint's fade is checked on its red.
  shown->shield_time = 1.0f;
  title::power_up_labels_draw();
  ASSERT_EQ(drawn.texts.size(), 1u);
  EXPECT_FLOAT_EQ(drawn.texts[0].x, 10.0f + title::rank_label_offset_marked);
  EXPECT_FLOAT_EQ(drawn.texts[0].colour.w, shown->colour.w * 0.5f);
}

// A label beside a ship against a wall or in a corner stays inside all four walls: it goes to the
// ship's left at the right wall and keeps below the top wall and above the bottom one.
TEST_F(PowerUpLabels, RankLabelsStayInsideTheWallsInEveryCorner) {
  title::game_state.game_clock = title::power_up_label_time;  // no hints
  Sides({0});
  FixturePlayer* ship = SidePlayer({0.0f, 0.0f}, 0);
  title::game_state.slots[0].player = ship;
  ship->rank_label_fade = 1.0f;
  const float ex = title::arena_extent_x, ey = title::arena_extent_y;
  const float h = title::power_up_label_scale;
  struct Case {
    const char* what;
    Point2 at;
    bool left_of_ship;
  };
  // Up is negative y. Each wall case puts the ship 12 units from the wall, and only the right wall
  // flips the label to the other side.
  const Case cases[] = {
      {"in the middle: to the right", {0.0f, 0.0f}, false},
      {"at the right wall: to the left", {ex - 12.0f, 0.0f}, true},
      {"up-right corner", {ex - 12.0f, -ey + 12.0f}, true},
      {"down-right corner", {ex - 12.0f, ey - 12.0f}, true},
      {"up-left corner", {-ex + 12.0f, -ey + 12.0f}, false},
      {"down-left corner", {-ex + 12.0f, ey - 12.0f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    drawn.Clear();
    ship->position = c.at;
    title::power_up_labels_draw();
    ASSERT_EQ(drawn.texts.size(), 1u);
    const DrawnText& t = drawn.texts[0];
    // text_measure gives the width before scaling, so it is multiplied by the horizontal scale the
    // text was drawn with.
    const float w = title::text_measure(t.text.c_str()) * t.sx;
    EXPECT_GT(t.x, -ex);
    EXPECT_LT(t.x + w, ex);
    EXPECT_GT(t.y, -ey);
    EXPECT_LT(t.y + h, ey);
    // The label counts as left of the ship when its right edge is not past the ship's x: 40 wide
    // at x 50 it ends at 90, left of a ship at 100.
    EXPECT_EQ(t.x + w <= c.at.x, c.left_of_ship) << "label at x " << t.x << ", width " << w;
  }
}

}  // namespace
}  // namespace prismora::test
