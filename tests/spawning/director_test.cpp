// The other modes' director on the recording constructors: the side order, the pause with its
// all-down and empty-arena rules, the ramps, and the events of modes 3 to 7; and the walls of
// mode 3 made of real Wanderers beside a ship.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "audio/cues/cue_ids.h"
#include "objects/player/player.h"
#include "objects/enemies/splitter.h"
#include "objects/enemies/tail_segment.h"
#include "objects/type_ids.h"
#include "objects/enemies/wanderer.h"
#include "objects/enemies/attractor.h"
#include "objects/enemies/chaser.h"
#include "objects/object_update.h"
#include "flow/scripted_mode.h"
#include "tests/spawning/director_fixtures.h"

namespace spawn_test {
namespace {

using title::director_state;
using Codes = std::vector<int32_t>;

// Drives the director frame by frame and checks the codes it asks the factory for and the words it
// leaves in director_state. Event tests set the mode, progress and counters by hand, then call
// Event(), which leaves half a frame of pause so that the update runs an event; Frame() clears the
// record first, so made holds just that frame's requests. Random choices are pinned by a seed or
// covered by running many seeds. One mode 3 test removes the recording makers and steps real
// objects itself. The state is global, so each loop must set again whatever the case before it
// changed.
bool IsPermutation(const int32_t* order) {
  std::set<int32_t> sides(order, order + 4);
  return sides == std::set<int32_t>{0, 1, 2, 3};
}

TEST_F(DirectorTest, AGamesFirstOrderAlternatesTheTwoPairsOfSides) {
  for (uint32_t seed = 1; seed <= 1000; ++seed) {
    title::rng_seed(title::game_rng, seed);
    title::director_state_reset();
    const int32_t* o = director_state.edge_order;
    SCOPED_TRACE(seed);
    ASSERT_TRUE(IsPermutation(o));
    EXPECT_TRUE(o[0] == 2 || o[0] == 3);
    EXPECT_TRUE(o[1] == 0 || o[1] == 1);
    // The sides of one pair add up to 5 (2 and 3), those of the other to 1 (0 and 1), so the
    // second half must hold each pair's remaining side: 2, 0 is followed by 3, 1.
    EXPECT_EQ(o[2], 5 - o[0]);
    EXPECT_EQ(o[3], 1 - o[1]);
    EXPECT_EQ(director_state.edge_index, 0);
    EXPECT_EQ(director_state.phase, 0);
    EXPECT_EQ(director_state.phase_code, title::kSpawnChaser);
    EXPECT_EQ(director_state.phase_count, 0);
    EXPECT_EQ(director_state.progress, title::kTimerRest);
    EXPECT_EQ(director_state.pause, title::kStartPause);
  }
}

TEST_F(DirectorTest, ANewOrderNeverStartsWithTheSideThatEndedTheLastOne) {
  title::game_state.multiplayer = 1;  // every used-up order is rebuilt
  std::set<int32_t> first_sides;
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    title::rng_seed(title::game_rng, seed);
    title::director_state_reset();
    // Carried from one order to the next within a seed. The first order has no predecessor, which
    // is why the comparison starts at order 1.
    int32_t last = -1;
    for (int32_t order = 0; order < 6; ++order) {
      for (int32_t i = 0; i < 4; ++i) {
        const int32_t side = title::director_next_edge();
        if (i == 0 && order > 0) {
          ASSERT_NE(side, last) << "seed " << seed << " order " << order;
          first_sides.insert(side);
        }
        last = side;
      }
      ASSERT_TRUE(IsPermutation(director_state.edge_order));
    }
  }
  EXPECT_EQ(first_sides.size(), 4u) << "every side can open a later order";
  // Each director_next_edge call adds one and director_state_reset leaves the count alone, so 200
  // seeds of 6 orders of 4 sides add up to 4800.
  EXPECT_EQ(title::game_state.edge_wave_count, 200 * 24);
}

TEST_F(DirectorTest, AnUntouchedSinglePlayerReplaysItsOrderUntilItFiresOrIsHit) {
  struct Case {
    const char* what;
    uint8_t multiplayer;
    uint8_t fired;
    uint8_t hit;
    bool rebuilt;
  };
  const Case cases[] = {
      {"untouched single player: the same order again", 0, 0, 0, false},
      {"it fired: a fresh order", 0, 1, 0, true},
      {"it was hit: a fresh order", 0, 0, 1, true},
      {"multiplayer: a fresh order", 1, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    title::rng_seed(title::game_rng, 11);
    title::director_state_reset();
    title::game_state.multiplayer = c.multiplayer;
    title::game_state.sides[0].weapon_used = c.fired;
    title::game_state.sides[0].shield_used = c.hit;
    Codes first;
    for (int32_t i = 0; i < 4; ++i) first.push_back(title::director_next_edge());
    // Sampled between the two rounds of four sides. One rebuild before the check shows as a
    // difference; two would toggle it back and hide each other.
    const uint8_t alternate = director_state.edge_alternate;
    Codes second;
    for (int32_t i = 0; i < 4; ++i) second.push_back(title::director_next_edge());
    // A new order toggles the half-line alternation; a replay leaves it.
    EXPECT_EQ(director_state.edge_alternate != alternate, c.rebuilt);
    // A rebuilt order is not compared with the first, since a shuffle may happen to give the same
    // four sides again.
    if (!c.rebuilt) {
      EXPECT_EQ(second, first);
    }
  }
}

TEST_F(DirectorTest, TheFullWallFlagsGrowWithProgressAndStayWithinTheFourSides) {
  struct Case {
    float progress;
    int32_t flagged;
  };
  // trunc(progress + kBombDelay) / 5, limited to 0..4.
  const Case cases[] = {{-100.0f, 0}, {-6.0f, 0}, {0.0f, 0}, {3.4f, 0}, {3.5f, 1},
                        {8.5f, 2},    {13.5f, 3}, {18.5f, 4}, {1e9f, 4}, {NAN, 0}};
  // The first step lies between 3.4 and 3.5, where the sum reaches 5; each further 5 of progress
  // flags one more side, at 8.5, 13.5 and 18.5. The far values test the limits: -100 would give a
  // negative count and 1e9 more than four sides. NaN must give 0 without being converted, because
  // C++ leaves a cast of NaN to an integer undefined.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progress);
    director_state.progress = c.progress;
    title::director_build_edge_order();
    int32_t flagged = 0;
    // A flag is 0 or 1, so the sum is the number of flagged sides. Which sides carry them is not
    // checked.
    for (uint8_t f : director_state.edge_flags) flagged += f;
    EXPECT_EQ(flagged, c.flagged);
    EXPECT_TRUE(IsPermutation(director_state.edge_order));
  }
}

TEST_F(DirectorTest, TheRampClampsWithTheCeilingWinning) {
  // In order: the line's start, its slope, the floor threshold and value, the ceiling threshold
  // and value. Progress 3 gives 3 - 0.5 x 3 = 1.5, between the thresholds 1 and 2.5, and is
  // returned as it is. At progress 4 the line is 1, which gives the floor value 1.25; at progress
  // 1 it is 2.5, which gives 2. A threshold differs from the value it selects, so the pause jumps
  // there.
  const title::DirectorRamp shared{3.0f, 0.5f, 1.0f, 1.25, 2.5f, 2.0};
  struct Case {
    const char* what;
    title::DirectorRamp ramp;
    float progress;
    float pause;
  };
  const Case cases[] = {
      {"the first event: at or above the ceiling", shared, 0.0f, 2.0f},
      {"exactly on the ceiling threshold", shared, 1.0f, 2.0f},
      {"between the thresholds: the line", shared, 3.0f, 1.5f},
      {"exactly on the floor threshold", shared, 4.0f, 1.25f},
      {"below the floor", shared, 50.0f, 1.25f},
      {"a negative progress climbs to the ceiling", shared, -10.0f, 2.0f},
      {"both clamps at once: the ceiling wins", {1.0f, 0.0f, 2.0f, 5.0, 0.5f, 7.0}, 3.0f, 7.0f},
  };
  // In the last case the slope is 0 and the line stays at 1, which is both under the floor
  // threshold 2 and over the ceiling threshold 0.5; the result must be 7, not 5.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(title::director_ramp(c.ramp, c.progress), c.pause);
  }
}

TEST_F(DirectorTest, ThePauseCountsDownWithTheAllDownAndEmptyArenaRules) {
  const float ft = title::frame_time;
  struct Case {
    const char* what;
    int32_t mode;
    float pause;
    float progress;
    int32_t active;
    // 1 means the players have just gone down, 2 that the long pause for it is running. The case
    // that starts at 1 loads kDeathDelay and leaves 2, so the pause is not loaded again on the
    // next frame.
    int32_t all_down;
    title::ObjectType chaser_type;  // a harmful entity of this type, or kTypeNone
    bool event;
    // The frame's own countdown comes after any replacement of the pause, so a pause loaded in
    // this frame is already one frame_time shorter here.
    float pause_after;     // when no event ran
    int32_t all_down_after;
  };
  const Case cases[] = {
      {"a pause runs down", 6, 2.0f, 1.0f, 1, 0, title::kTypeNone, false, 2.0f - ft, 0},
      {"every player went down: the long pause", 6, 0.2f, 1.0f, 1, 1, title::kTypeNone, false,
       title::kDeathDelay - ft, 2},
      {"early, an empty arena cuts the pause short", 6, 2.0f, 1.0f, 0, 0, title::kTypeNone, false,
       title::kEmptyArenaWait - ft, 0},
      {"late, an empty arena ends the pause", 6, 2.0f, title::kLateProgress, 0, 0, title::kTypeNone,
       true, 0, 0},
      {"a short pause is not cut", 6, 0.4f, 1.0f, 0, 0, title::kTypeNone, false, 0.4f - ft, 0},
      {"no cut while the long pause runs", 6, 2.0f, 20.0f, 0, 2, title::kTypeNone, false, 2.0f - ft,
       2},
      {"mode 5: another enemy does not hold the pause", 5, 5.0f, 1.0f, 3, 0, title::kTypeAttractor,
       true, 0, 0},
      {"mode 5: a harmful Chaser holds it", 5, 5.0f, 1.0f, 3, 0, title::kTypeChaser, false,
       5.0f - ft, 0},
      {"mode 5: a harmful TailLeader holds it", 5, 5.0f, 1.0f, 3, 0, title::kTypeTailLeader, false,
       5.0f - ft, 0},
      {"mode 5: an empty arena with the long pause waits", 5, 5.0f, 1.0f, 0, 2, title::kTypeNone,
       false, 5.0f - ft, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A harmful Chaser left from an earlier case would hold the pause in the mode 5 cases that
    // expect it to end.
    title::objects_delete_all();
    Mode(c.mode);
    director_state.pause = c.pause;
    director_state.progress = c.progress;
    title::active_enemy_count = c.active;
    title::all_players_down = c.all_down;
    if (c.chaser_type != title::kTypeNone) AddEntity(c.chaser_type, true);
    const Codes codes = Frame();
    // With these modes and progress values an event asks for at least one enemy, so an empty list
    // means that the pause held.
    EXPECT_EQ(!codes.empty(), c.event);
    if (!c.event) {
      EXPECT_FLOAT_EQ(director_state.pause, c.pause_after);
    }
    EXPECT_EQ(title::all_players_down, c.all_down_after);
  }
}

TEST_F(DirectorTest, APauseLandingOnRestEndsTheLongPauseButSpawnsOnlyNextFrame) {
  Mode(6);
  title::all_players_down = 2;
  title::active_enemy_count = 1;
  // Exactly one frame of pause, where Event() uses half of one: the countdown lands on kTimerRest
  // instead of passing below it. That is enough to clear all_players_down but not to spawn.
  director_state.pause = title::frame_time;
  EXPECT_TRUE(Frame().empty());
  EXPECT_EQ(director_state.pause, title::kTimerRest);
  EXPECT_EQ(title::all_players_down, 0);
  EXPECT_EQ(Frame(), (Codes{2}));
}

TEST_F(DirectorTest, OnlyHarmfulChasersWobbleChasersSplittersAndTailLeadersCount) {
  AddEntity(title::kTypeChaser, true);
  AddEntity(title::kTypeWobbleChaser, true);
  AddEntity(title::kTypeSplitter, true);
  AddEntity(title::kTypeTailLeader, true);
  AddEntity(title::kTypeChaser, false);
  AddEntity(title::kTypeAttractor, true);
  AddEntity(title::kTypeWanderer, true);
  // Four of seven. The harmless Chaser shows that the type alone is not enough, the Attractor and
  // the Wanderer that the harmful flag alone is not.
  EXPECT_EQ(title::director_count_chasers(), 4);
}

TEST_F(DirectorTest, Mode6SendsOneChaserAnEventOnItsRamp) {
  Mode(6);
  struct Case {
    float progress;
    float pause;
  };
  const Case cases[] = {{0.0f, 2.0f}, {10.0f, 2.5f}, {30.0f, 0.75f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progress);
    // Set anew for each case because the event itself adds one to it, as the last check of the
    // loop shows.
    director_state.progress = c.progress;
    EXPECT_EQ(Event(), (Codes{2}));
    EXPECT_FLOAT_EQ(director_state.pause, c.pause);
    EXPECT_EQ(director_state.progress, c.progress + 1.0f);
  }
}

// The live Spinners the object model holds, by position.
std::vector<title::Point2> Spinners() {
  std::vector<title::Point2> at;
  const title::ObjectList& list = title::object_lists[title::kListEntities];
  // The walk ends at a node without an owner, not at a null link; the other list walks below rely
  // on the same end mark.
  for (const title::ListNode* n = list.next; n->owner != nullptr; n = n->next) {
    if (n->owner->type_id == title::kTypeSpinner) at.push_back(n->owner->position);
  }
  return at;
}

TEST_F(DirectorTest, Mode7WaitsWhileASpinnerLivesThenMakesItsBatchDirectly) {
  Mode(7);
  title::game_state.spinner_batch = 3;
  // Just the counter is raised and no Spinner is in the list, so the wait has to come from
  // spinner_count.
  title::spinner_count = 1;
  director_state.progress = 4.0f;
  EXPECT_TRUE(Event().empty());
  EXPECT_EQ(director_state.pause, title::kStartPause);
  EXPECT_TRUE(Spinners().empty());

  title::spinner_count = 0;
  title::audio_cues_clear();
  EXPECT_TRUE(Event().empty()) << "the Spinners bypass the spawn factory";
  const std::vector<title::Point2> at = Spinners();
  ASSERT_EQ(at.size(), 3u);
  EXPECT_EQ(title::spinner_count, 3);
  for (const title::Point2& p : at) {
    EXPECT_LE(std::fabs(p.x), title::kTumblerClearance);
    EXPECT_LE(std::fabs(p.y), title::kTumblerClearance);
  }
  EXPECT_TRUE(title::audio_cues_played().empty());
  // A batch does not count as progress here, unlike the events of modes 3, 5 and 6, which each add
  // one.
  EXPECT_EQ(director_state.progress, 4.0f);
  // With the pause still below rest, the next frame runs an event again; that one finds the new
  // Spinners alive and loads kStartPause, as in the first half of this test.
  EXPECT_LT(director_state.pause, title::kTimerRest) << "the pause that ran out stays";
}

TEST_F(DirectorTest, Mode7DrawsNoPositionForASpinnerThatCouldNotBeAllocated) {
  Mode(7);
  title::game_state.spinner_batch = 1;
  title::rng_seed(title::game_rng, 21);
  Event();
  const std::vector<title::Point2> alone = Spinners();
  ASSERT_EQ(alone.size(), 1u);
  title::objects_delete_all();
  // A count above zero would make the second Event() wait instead of making its batch.
  title::spinner_count = 0;

  title::game_state.spinner_batch = 2;
  title::rng_seed(title::game_rng, 21);
  title::world_alloc_inject_failures(0, 1);
  Event();
  const std::vector<title::Point2> after_failure = Spinners();
  ASSERT_EQ(after_failure.size(), 1u);
  // With the same seed, the survivor stands where the lone Spinner stood only if the failed one
  // drew no random numbers. A position drawn before the allocation was known to succeed would
  // shift the survivor's.
  EXPECT_EQ(after_failure[0].x, alone[0].x);
  EXPECT_EQ(after_failure[0].y, alone[0].y);
}

TEST_F(DirectorTest, Mode5BatchesGrowWithProgressAndGainTailLeadersAndWobbleChasers) {
  Mode(5);
  const Codes batch = {1, 1, 2, 2};
  const Codes late = {1, 1, 2, 2, 8};
  const Codes later = {1, 1, 2, 2, 8, 14};
  // Repeats whole batches, so the expected codes are not grouped by type: two late batches are 1,
  // 1, 2, 2, 8, 1, 1, 2, 2, 8.
  const auto times = [](const Codes& b, int32_t n) {
    Codes all;
    for (int32_t i = 0; i < n; ++i) all.insert(all.end(), b.begin(), b.end());
    return all;
  };
  // The ramp's floor, times the mode's multiplier.
  const float kFloor = static_cast<float>(title::kRampFloorValue) * title::kWaveInterval;
  struct Case {
    const char* what;
    float progress;
    Codes codes;
    float pause;
  };
  const Case cases[] = {
      {"the first event: two batches, the ceiling pause", 0.0f, times(batch, 2), 12.0f},
      {"on the ramp's line", 3.0f, times(batch, 2), 9.0f},
      {"past kLateProgress: a TailLeader each", 9.0f, times(late, 2), kFloor},
      {"past kRushRatio: a WobbleChaser each", 11.0f, times(later, 2), kFloor},
      {"progress 20: a third batch", 20.0f, times(later, 3), kFloor},
      {"a far progress: held at the most batches", 1e6f, times(later, title::kBatchCountMax),
       kFloor},
      {"trunc(kBatchFactor x progress) at 2: no batch at all", -40.0f, {}, 12.0f},
  };
  // The number of batches is 2 plus a truncated share of the progress: 11 adds nothing, 20 adds
  // one, and -40 takes both away. The event without a batch still loads its pause and still
  // advances the progress.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    director_state.progress = c.progress;
    EXPECT_EQ(Event(), c.codes);
    EXPECT_FLOAT_EQ(director_state.pause, c.pause);
    // Exact even for 1e6, because a float holds whole numbers exactly up to 2^24.
    EXPECT_EQ(director_state.progress, c.progress + 1.0f);
  }
}

TEST_F(DirectorTest, Mode4ClustersChasersAtACornerAcrossFromTheLeadAndAddsGates) {
  Mode(4);
  AddPlayer({200.0f, 100.0f});
  int32_t events = 0;
  for (uint32_t seed = 1; seed <= 100; ++seed) {
    title::rng_seed(title::game_rng, seed);
    director_state.progress = 2.0f;  // 2 mod 3: no gate pair
    const Codes codes = Event();
    ASSERT_EQ(codes, (Codes{2, 2, 2}));
    float x = 0.0f;
    float y = 0.0f;
    for (const Made& m : made) {
      x += m.at.x;
      y += m.at.y;
    }
    // The Chasers scatter around one centre, so the signs of their summed positions tell its
    // quadrant. The player at (200, 100) is where both are positive, the one quadrant that must
    // not occur.
    EXPECT_FALSE(x > 0.0f && y > 0.0f) << "seed " << seed << ": the lead's own corner";
    ++events;
  }
  EXPECT_EQ(events, 100);

  struct Case {
    const char* what;
    float progress;
    int32_t chasers;
    bool gate;
  };
  const Case cases[] = {
      {"the start: three", 0.0f, 3, true},
      {"one more every twenty events", 20.0f, 4, false},
      {"2 mod 3: no gate", 11.0f, 3, false},
      {"0 mod 3: a gate", 21.0f, 4, true},
      {"held at the most a cluster holds", 1e6f, title::kClusterCountMax, true},
      {"a count below 1: no Chaser", -60.0f, 0, true},
  };
  // The cluster is 3 plus one for each full 20 of progress: 21 gives 4 and -60 gives 0. The gate
  // is missing where the progress leaves 2 when divided by 3, as 11 and 20 do; 1e6 leaves 1, and
  // 21 and -60 leave 0, so those events have one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    director_state.progress = c.progress;
    const Codes codes = Event();
    EXPECT_EQ(CountOf(codes, 2), c.chasers);
    EXPECT_EQ(CountOf(codes, 16) > 0, c.gate);
  }
}

TEST_F(DirectorTest, Mode4ClustersComeFromAnyCornerLateOrInMultiplayerAndTheCentreAlone) {
  Mode(4);
  const auto corners_seen = [](float progress) {
    std::set<std::pair<bool, bool>> quadrants;
    // Enough seeds for each allowed corner to turn up, since the result is the number of different
    // quadrants seen.
    for (uint32_t seed = 1; seed <= 200; ++seed) {
      title::rng_seed(title::game_rng, seed);
      director_state.progress = progress;
      Event();
      float x = 0.0f;
      float y = 0.0f;
      for (const Made& m : made) {
        // made can also hold gates, whose positions would distort the sum that places the cluster.
        if (m.code != 2) continue;
        x += m.at.x;
        y += m.at.y;
      }
      quadrants.insert({x > 0.0f, y > 0.0f});
    }
    return quadrants.size();
  };
  // Without a player the cluster stands at the origin.
  director_state.progress = 2.0f;
  Event();
  for (const Made& m : made) {
    EXPECT_LE(std::fabs(m.at.x), title::kClusterSpread);
    EXPECT_LE(std::fabs(m.at.y), title::kClusterSpread);
  }
  AddPlayer({200.0f, 100.0f});
  // The player's own quadrant is ruled out, which leaves three; a progress past kCornerFreeFrom or
  // a multiplayer game lets it in again.
  EXPECT_EQ(corners_seen(2.0f), 3u);
  EXPECT_EQ(corners_seen(title::kCornerFreeFrom + 2.0f), 4u);
  title::game_state.multiplayer = 1;
  EXPECT_EQ(corners_seen(2.0f), 4u);
}

TEST_F(DirectorTest, Mode3LinesWanderersInACalmEventOrRushesWhenPickupsComeFast) {
  Mode(3);
  struct Case {
    const char* what;
    float progress;
    int32_t collected;
    // In a calm event this flag chooses between the half wall, code 12, and the whole wall, code
    // 13. A rush sends code 13 even without it, as the early rush case shows.
    bool full_walls;  // every side flagged (the order rebuilt at this progress)
    int32_t wanderer_code;
    Codes extras;     // after the line
    float pause;
  };
  const Case cases[] = {
      {"calm at the start: a half wall", 0.0f, 0, false, 12, {}, 3.0f},
      {"calm, exactly at the ratio", 0.0f, 10, false, 12, {}, 3.0f},
      {"calm later: a whole wall and the gated extras", 25.0f, 0, true, 13, {22, 2, 3, 16, 16},
       title::kEdgeBase - 25.0f * title::kEdgeSlope},
      {"calm late: the floor", 60.0f, 0, true, 13, {22, 2, 3, 16, 16},
       static_cast<float>(title::kEdgeFloorValue)},
      {"rush: a whole wall and corner clusters", 20.0f, 300, true, 13, {22, 2, 3, 16, 16},
       title::kEdgeRushBase - 20.0f * title::kEdgeSlope},
      {"rush early: only the Tumbler", 2.0f, 40, false, 13, {22}, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    title::audio_cues_clear();
    director_state.progress = c.progress;
    // The flags must belong to this case's progress, not the previous one's. At 20 and above all
    // four sides are flagged and at 2 or below none, so the expected flag does not depend on which
    // side the shuffle puts first.
    title::director_build_edge_order();
    title::spawn_pacing.collected = c.collected;
    const int32_t waves = title::game_state.edge_wave_count;
    const Codes codes = Event();
    const int32_t line = CountOf(codes, c.wanderer_code);
    EXPECT_GE(line, 9) << "a wall line of Wanderers";
    EXPECT_EQ(line + static_cast<int32_t>(c.extras.size()), static_cast<int32_t>(codes.size()));
    // Skipping the first line codes leaves exactly the extras only when the whole line was asked
    // for before them, so this checks the order as well as the content.
    EXPECT_EQ(Codes(codes.begin() + line, codes.end()), c.extras);
    if (c.wanderer_code == 12) {
      EXPECT_LE(line, 14) << "a half line";
    }
    EXPECT_EQ(c.full_walls ? 1 : 0, director_state.edge_flag);
    EXPECT_FLOAT_EQ(director_state.pause, c.pause);
    EXPECT_EQ(director_state.progress, c.progress + 1.0f);
    EXPECT_EQ(title::game_state.edge_wave_count, waves + 1);
    EXPECT_EQ(title::audio_cue_count(title::kCueSidesRush), 1);
  }
}

// A ship that counts the harmful touches it takes.
class TouchedShip : public Ship {
 public:
  using Ship::Ship;
  // Does not call Ship's own handler, so a touch is counted and has no other effect on the ship.
  void harmful_touch(title::GameObject*) override { ++touches; }
  int32_t touches = 0;
};

// The harmful entities other than players, by what they are doing this frame.
struct Enemies {
  int32_t appearing = 0;
  int32_t whole = 0;
  // Starts at infinity so that the first enemy replaces it; with no enemy at all it stays there
  // and a check for closeness fails.
  float nearest = INFINITY;  // centre to centre from the ship
};

Enemies EnemiesAround(const title::GameObject& ship) {
  Enemies e;
  const title::ObjectList& list = title::object_lists[title::kListEntities];
  for (const title::ListNode* n = list.next; n->owner != nullptr; n = n->next) {
    const title::GameObject& o = *n->owner;
    // Players are skipped even when harmful, or the ship could count itself as an enemy at
    // distance 0.
    if (o.dead() || (o.flags & title::kFlagPlayer) != 0 || (o.flags & title::kFlagHarmful) == 0) {
      continue;
    }
    ((o.flags & title::kFlagAppearing) != 0 ? e.appearing : e.whole) += 1;
    e.nearest = std::min(e.nearest, std::hypot(o.position.x - ship.position.x,
                                               o.position.y - ship.position.y));
  }
  return e;
}

// One frame of every object but the ship, which stays where it was put.
void StepAllBut(const title::GameObject* ship) {
  const title::ObjectList& list = title::object_lists[title::kListEntities];
  // The next link is read after the update, so an update must leave its entity in the list and
  // allocated.
  for (title::ListNode* n = list.next; n->owner != nullptr; n = n->next) {
    if (n->owner != ship) title::object_update(*n->owner);
  }
}

// The walls of mode 3 keep no distance from the ships: the side comes from the shuffled order and
// the line runs the whole wall or half of it, so a ship waiting by that wall finds a Wanderer on
// top of it. What it has is the appear second: no Wanderer touches it until it is whole.
TEST_F(DirectorTest, Mode3WallsLandOnAShipByTheWallAndTouchItOnlyOnceWhole) {
  Mode(3);
  title::spawn_makers_install(nullptr);  // real Wanderers, which appear and touch
  struct Case {
    const char* what;
    int32_t side;
    uint8_t full_wall;
    uint8_t alternate;
    title::Point2 ship;  // resting against the wall
  };
  const float r = title::player_radius;
  const float x = title::kArenaExtentX - 44.0f;  // along the wall y = -Y, near the corner
  const Case cases[] = {
      {"half 1 on the facing wall: y = -Y, x > 0", 1, 0, 1, {x, r - title::kArenaExtentY}},
      {"the whole wall y = -Y", 0, 1, 0, {x, r - title::kArenaExtentY}},
      {"half 2 on the facing wall: x = +X, y < 0", 2, 0, 1, {title::kArenaExtentX - r, -257.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    title::objects_delete_all();
    TouchedShip* ship = title::world_alloc<TouchedShip>(c.ship);
    ship->radius = r;
    // One event takes one side, so writing entry 0 and setting the index to 0 chooses the wall and
    // its extent without depending on the shuffle.
    director_state.edge_order[0] = c.side;
    director_state.edge_flags[0] = c.full_wall;
    director_state.edge_alternate = c.alternate;
    director_state.edge_index = 0;
    director_state.progress = 1.0f;
    title::spawn_pacing.collected = 0;
    Event();
    const Enemies landed = EnemiesAround(*ship);
    ASSERT_GE(landed.appearing, 9) << "a wall of appearing Wanderers";
    EXPECT_EQ(landed.whole, 0);
    // Closer than the two radii together means that the circles overlap from the start, so only
    // the appearing state can keep the touch away in the loop below.
    EXPECT_LT(landed.nearest, title::wanderer_radius + ship->radius) << "one lands on the ship";

    int32_t frames = 0;
    // The limit of 120 frames makes a Wanderer that never becomes whole fail the checks below
    // instead of looping for ever.
    for (; EnemiesAround(*ship).appearing > 0 && frames < 120; ++frames) {
      StepAllBut(ship);
      // This includes the step in which the last Wanderers turn whole; a touch is first expected
      // in the step after the loop.
      EXPECT_EQ(ship->touches, 0) << "touched while appearing, frame " << frames;
    }
    // A second of frames; sixty steps of 1/60 add up to a little under 1, so one more.
    const int32_t second =
        static_cast<int32_t>(std::lround(1.0f / (title::object_appear_rate * title::frame_time)));
    // The rounding above keeps a quotient such as 59.9999 from being cut to 59. With 60 frames to
    // the second, 60 and 61 both pass.
    EXPECT_GE(frames, second) << "the appear second";
    EXPECT_LE(frames, second + 1) << "the appear second";
    StepAllBut(ship);
    // The ship itself is not updated, so the touch comes from the update of another object.
    EXPECT_GE(ship->touches, 1) << "whole, the Wanderer on the ship touches it";
  }
}

TEST_F(DirectorTest, TheDebugBumpAdvancesTheProgress) {
  director_state.progress = 3.0f;
  title::director_debug_bump(0);
  EXPECT_EQ(title::director_progress_get(), 3.0f + title::kCalmGateFrom);
  // The advance adds the same step as the bump and returns the progress after it, hence twice
  // kCalmGateFrom over the two calls.
  EXPECT_EQ(title::director_progress_advance(), 3.0f + 2.0f * title::kCalmGateFrom);
}

TEST_F(DirectorTest, Mode1RunsNothingForAPhaseOutsideItsFive) {
  Mode(1);
  director_state.phase = 7;
  EXPECT_TRUE(Event().empty());
  // The phase is left as it was, neither wrapped nor reset to a valid one, so such an event
  // changes nothing here.
  EXPECT_EQ(director_state.phase, 7);
}

}  // namespace
}  // namespace spawn_test
