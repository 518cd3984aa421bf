// Pickups: what a kill drops, how the drop splits, homing and locks, collection with its
// milestones and paced cue, the blink and the expiry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "world/arena.h"
#include "world/floating_texts.h"
#include "objects/enemies/splitter.h"
#include "objects/enemies/tail_segment.h"
#include "objects/type_ids.h"
#include "objects/enemies/attractor.h"
#include "objects/capture_zone_queries.h"
#include "objects/enemies/gate_post.h"
#include "objects/pickup.h"
#include "tests/game/kill_fixtures.h"

namespace {

using prismora::test::CallRecorder;
using prismora::test::MakePlayer;
using prismora::test::MakeTraced;
using prismora::test::MakeZone;
using title::GameObject;
using title::KillInfo;
using title::ObjectCall;
using title::Pickup;
using title::game_state;
using enum title::ObjectType;

class Pickups : public prismora::test::KillWorld {
 protected:
  void SetUp() override {
    KillWorld::SetUp();
    // The homing reach: players at 40, 50 and 60 lie inside it, while one at 100 is followed only
    // through a lock set beforehand.
    title::pickup_attract_range.value = 80.0f;
    for (float& c : title::pickup_colour.value) c = 1.0f;
  }
  void TearDown() override {
    // Undoes the clock injected by CollectCuesArePacedAndAlternate, which would otherwise stay
    // installed for later tests.
    title::pickup_set_tick_source(nullptr);
    KillWorld::TearDown();
  }
  // Walks the list up to the node without an owner, which marks its end. The result is a copy of
  // the pointers, so a caller may destroy pickups while looping over it.
  static std::vector<Pickup*> AllPickups() {
    std::vector<Pickup*> out;
    title::ObjectList& list = title::object_lists[title::kListPickups];
    for (title::ListNode* n = list.next; n->owner != nullptr; n = n->next) {
      out.push_back(static_cast<Pickup*>(n->owner));
    }
    return out;
  }
  // Clears the velocity left by construction, so that a test can read a pull or push straight from
  // it.
  static Pickup* PickupAt(float x, float y, int32_t value = 1) {
    Pickup* p = title::world_alloc<Pickup>(title::Point2{x, y}, value);
    p->velocity = {0.0f, 0.0f};
    return p;
  }
  // A victim of the type, in no list of its own.
  static GameObject* Victim(title::ObjectType type) {
    // Carries the type number but none of the type's own fields. A victim whose drop depends on
    // such a field, as an Attractor's does on swallowed, has to be a real object.
    auto* v = MakeTraced(0);
    v->type_id = type;
    return v;
  }
};

TEST_F(Pickups, DropTotalByTypeModeAndCause) {
  auto* attractor20 = title::world_alloc<title::Attractor>(title::Point2{0.0f, 0.0f});
  attractor20->swallowed = 20;
  auto* attractor0 = title::world_alloc<title::Attractor>(title::Point2{0.0f, 0.0f});
  auto* attractor_negative = title::world_alloc<title::Attractor>(title::Point2{0.0f, 0.0f});
  attractor_negative->swallowed = -4;
  GameObject* splitter = title::world_alloc<title::Splitter>(title::Point2{0.0f, 0.0f});
  GameObject* post = title::world_alloc<title::GatePost>(title::Point2{0.0f, 0.0f});
  GameObject* segments[9];
  // The last argument is the segment's index. In the table 0, 4 and 8 drop a pickup, while 1 and 5
  // drop nothing.
  for (int32_t i = 0; i < 9; ++i) {
    segments[i] = title::world_alloc<title::TailSegment>(title::Point2{0.0f, 0.0f}, nullptr,
                                                         nullptr, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, i);
  }
  struct Case {
    const char* what;
    GameObject* victim;
    int32_t mode;
    int32_t cause;
    int32_t total;
  };
  // Mode 5 doubles the total (Charger 8 to 16), mode 3 raises it to at least 1 but keeps a
  // Wanderer's 4, and mode 4 replaces it: 1 for a GatePost, 2 for a Charger. A sweep drops nothing
  // even in mode 3. An Attractor with 20 swallowed gives 41, while 0 and -4 both give 5.
  const Case cases[] = {
      {"Chaser shot", Victim(kTypeChaser), 1, 1, 2},
      {"Chaser swept", Victim(kTypeChaser), 1, 0, 0},
      {"Chaser by contact", Victim(kTypeChaser), 5, 2, 0},
      {"Chaser bombed still drops", Victim(kTypeChaser), 1, 4, 2},
      {"Splitter shot breaks instead", splitter, 1, 1, 0},
      {"Splitter by a chain", splitter, 1, 3, 2},
      {"Splitter by a chain, mode 5", splitter, 5, 3, 4},
      {"Attractor with 20 swallowed", attractor20, 1, 1, 41},
      {"Attractor with none", attractor0, 1, 1, 5},
      {"Attractor with a negative count", attractor_negative, 1, 1, 5},
      {"TailSegment 0", segments[0], 1, 3, 1},
      {"TailSegment 4", segments[4], 1, 3, 1},
      {"TailSegment 8", segments[8], 1, 3, 1},
      {"TailSegment 8, mode 5", segments[8], 5, 3, 2},
      {"TailSegment 1", segments[1], 1, 3, 0},
      {"TailSegment 5", segments[5], 1, 3, 0},
      {"Charger", Victim(kTypeCharger), 0, 1, 8},
      {"Wanderer", Victim(kTypeWanderer), 0, 1, 4},
      {"unlisted type", Victim(kTypeSpiralOrbiter), 1, 1, 0},
      {"type beyond the table", Victim(title::object_type_from_number(40)), 1, 1, 0},
      {"mode 3: anything drops 1", Victim(kTypeSpiralOrbiter), 3, 1, 1},
      {"mode 3: a Wanderer 4", Victim(kTypeWanderer), 3, 1, 4},
      {"mode 3: sweeps still drop nothing", Victim(kTypeSpiralOrbiter), 3, 0, 0},
      {"mode 4: a GatePost 1", post, 4, 1, 1},
      {"mode 4: anything else 2", Victim(kTypeCharger), 4, 1, 2},
      {"mode 5 doubles", Victim(kTypeCharger), 5, 1, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    title::game_state.game_mode = title::game_mode_from_number(c.mode);
    const KillInfo info{c.victim, c.victim, c.cause};
    EXPECT_EQ(title::pickup_drop_total(info, *c.victim), c.total);
  }
}

// However the random tiers fall, the pickups of one kill must sum to exactly what
// pickup_drop_total returned, and each must start below the speed limit.
TEST_F(Pickups, EveryKillsPickupsAddUpToItsTotal) {
  const title::ObjectType types[] = {kTypeChaser,   kTypeAttractor,    kTypeWobbleChaser,
                                     kTypeSplitter, kTypeCharger,      kTypeDarter,
                                     kTypeSpinner,  kTypeChildSpawner, kTypeWanderer,
                                     kTypeGatePost, kTypeWallBouncer};
  const int32_t modes[] = {0, 1, 3, 4, 5};
  auto* attractor = title::world_alloc<title::Attractor>(title::Point2{5.0f, 5.0f});
  for (int32_t kill = 0; kill < 10000; ++kill) {
    // One word supplies three choices: the type from the whole word, the mode from bit 8 up and
    // the swallowed count, 0 to 19, from bit 16 up.
    const uint32_t w = title::rng_next_u32(title::game_rng);
    const title::ObjectType type = types[w % std::size(types)];
    title::game_state.game_mode = title::game_mode_from_number(modes[(w >> 8) % std::size(modes)]);
    attractor->swallowed = static_cast<int32_t>((w >> 16) % 20);
    GameObject* victim = type == kTypeAttractor ? attractor
                         : type == title::kTypeSplitter
                             ? title::world_alloc<title::Splitter>(title::Point2{0.0f, 0.0f})
                             : Victim(type);
    // A chain kill, because a shot Splitter breaks instead of dropping, as the table above shows,
    // and would leave nothing to split.
    const KillInfo info{victim, victim, title::kCauseChain};
    const int32_t total = title::pickup_drop_total(info, *victim);
    title::pickups_spawn_for_kill(info, *victim);
    int32_t sum = 0;
    for (Pickup* p : AllPickups()) {
      sum += p->value;
      ASSERT_LT(p->velocity.x * p->velocity.x + p->velocity.y * p->velocity.y,
                title::pickup_speed_limit2);
      p->destroy(true);
    }
    ASSERT_EQ(sum, total) << "kill " << kill << ", type " << title::object_type_number(type);
    if (victim != attractor) victim->destroy(true);
  }
}

TEST_F(Pickups, ValueTierOfNothingIsOneWithoutADraw) {
  for (int32_t remaining : {0, -3}) {
    // A copy of the whole generator state. A draw would change it, so equal bytes afterwards mean
    // that the random sequence was left alone.
    const title::MtRandom before = title::game_rng;
    EXPECT_EQ(title::pickup_value_tier(remaining), 1);
    EXPECT_EQ(std::memcmp(&before, &title::game_rng, sizeof before), 0) << remaining;
  }
  // A remaining total of 1 can only ever be served by a 1.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(title::pickup_value_tier(1), 1);
}

// A pickup that cannot be allocated is written off, not retried. Retries would outlast the 100
// injected failures, far more than a Charger's total (16 at most in the table above) can need, and
// leave pickups behind.
TEST_F(Pickups, FailedAllocationStillCountsItsValue) {
  GameObject* charger = Victim(kTypeCharger);
  title::world_alloc_inject_failures(0, 100);
  title::pickups_spawn_for_kill({charger, charger, title::kCauseProjectile}, *charger);
  EXPECT_TRUE(AllPickups().empty());
  title::world_alloc_inject_failures(0, 0);
}

// The value picks the outline count (8 for 1 and 2, 6 for 3, 24 for 5 and 10). The mode picks the
// lifetime: 3 in mode 4 and a constant of its own in mode 5.
TEST_F(Pickups, ConstructionDrawsFourWordsAndPicksOutlineAndLifetime) {
  struct Case {
    int32_t value;
    int32_t mode;
    int32_t outline_count;
    float lifetime;
  };
  for (const Case& c : {Case{1, 1, 8, title::pickup_lifetime}, Case{2, 4, 8, 3.0f},
                        Case{5, 5, 24, title::pickup_lifetime_mode5},
                        Case{10, 0, 24, title::pickup_lifetime}, Case{3, 0, 6, 4.0f}}) {
    SCOPED_TRACE(c.value);
    title::game_state.game_mode = title::game_mode_from_number(c.mode);
    // Stepped by hand four times below and then compared in full, which fails on three draws as
    // well as on five.
    title::MtRandom expected = title::game_rng;
    Pickup* p = PickupAt(0.0f, 0.0f, c.value);
    for (int i = 0; i < 4; ++i) title::rng_next_u32(expected);
    EXPECT_EQ(std::memcmp(&expected, &title::game_rng, sizeof expected), 0);
    EXPECT_EQ(p->outline_count, c.outline_count);
    EXPECT_FLOAT_EQ(p->lifetime, c.lifetime);
    EXPECT_LT(p->age, title::pickup_blink_split);
    EXPECT_EQ(p->flags & (title::kFlagPreDraw | title::kFlagCustomDraw | title::kFlagFieldExempt),
              title::kFlagPreDraw | title::kFlagCustomDraw | title::kFlagFieldExempt);
  }
}

// Both players are within the reach of 80. The nearer one wins although it was created second, so
// creation order does not decide here.
TEST_F(Pickups, HomingChoosesTheNearestCandidateInReach) {
  title::PlayerBase* far = MakePlayer(60.0f, 0.0f);
  title::PlayerBase* near = MakePlayer(-40.0f, 0.0f);
  Pickup* p = PickupAt(0.0f, 0.0f);
  title::pickups_update();
  EXPECT_EQ(p->target, near);
  // Pulled toward it, with no frame-time factor.
  EXPECT_FLOAT_EQ(p->velocity.x, -title::pickup_pull_accel);
  EXPECT_FLOAT_EQ(p->velocity.y, 0.0f);
  (void)far;
}

TEST_F(Pickups, EqualDistancesGoToTheEarlierPlayer) {
  title::PlayerBase* first = MakePlayer(50.0f, 0.0f);
  MakePlayer(-50.0f, 0.0f);
  Pickup* p = PickupAt(0.0f, 0.0f);
  title::pickups_update();
  EXPECT_EQ(p->target, first);
}

// The player stands at the zone's centre. The free pickup at 30 is well within homing reach but
// finds no target, while the one locked beforehand is still taken.
TEST_F(Pickups, PlayersInAZoneAreNotChosenButALockStillReachesThem) {
  title::PlayerBase* player = MakePlayer(0.0f, 0.0f);
  MakeZone(0.0f, 0.0f, 20.0f);
  Pickup* free_pickup = PickupAt(30.0f, 0.0f);
  Pickup* locked = PickupAt(5.0f, 0.0f);
  locked->target = player;
  CallRecorder recorder;
  title::pickups_update();
  EXPECT_EQ(free_pickup->target, nullptr);
  EXPECT_FALSE(free_pickup->dead());
  // The lock holds inside the zone: collected, but without credit, text or cue.
  EXPECT_TRUE(locked->dead());
  EXPECT_EQ(game_state.sides[0].multiplier, 1);
  EXPECT_TRUE(recorder.calls.empty());
}

// The locked player at 100 is beyond the homing reach of 80 and the other, at 20, is within it, so
// the outcome of the first update turns on the lock alone.
TEST_F(Pickups, ALockUsesItsOwnDistanceAndIsDroppedWhenItsPlayerDies) {
  title::PlayerBase* locked_player = MakePlayer(100.0f, 0.0f);
  title::PlayerBase* other = MakePlayer(-20.0f, 0.0f);
  // Locked on the far player: pulled toward it along its own line, never collected by the near.
  Pickup* p = PickupAt(0.0f, 0.0f);
  p->target = locked_player;
  title::pickups_update();
  EXPECT_EQ(p->target, locked_player);
  EXPECT_FALSE(p->dead());
  EXPECT_FLOAT_EQ(p->velocity.x, title::pickup_pull_accel);

  // Its player dies (queued, not yet deleted): the lock goes and the nearest live one takes over.
  title::object_defer_delete(locked_player);
  title::pickups_update();
  EXPECT_EQ(p->target, other);
  EXPECT_EQ(game_state.sides[0].multiplier, 1);
}

// This world has no player, so once the target is cleared nothing can take its place.
TEST_F(Pickups, ATargetThatIsNotAPlayerIsCleared) {
  Pickup* p = PickupAt(0.0f, 0.0f);
  p->target = MakeTraced(0);
  title::pickups_update();
  EXPECT_EQ(p->target, nullptr);
}

TEST_F(Pickups, CollectionRaisesTheMultiplierAndStepsTheMilestones) {
  title::PlayerBase* player = MakePlayer(0.0f, 0.0f);
  // Expected back as the id of the recorded text, which ties the label to the player who
  // collected.
  player->colour_selector = 1;
  auto& side = game_state.sides[0];
  struct Case {
    const char* what;
    int32_t multiplier, milestone, value;
    int32_t new_multiplier, new_milestone;
    ObjectCall::Kind text_kind;
    const char* text;
  };
  // A caption appears when the new multiplier reaches next_milestone. It names that milestone, and
  // next_milestone moves up a single step even if several were passed: 5 + 50 = 55 announces 10
  // and waits for 20, then 56 announces 20. Steps are 10 below 100, 50 from 100 and 100 from 1000.
  const Case cases[] = {
      {"below the milestone: the multiplier", 3, 10, 1, 4, 10, ObjectCall::kTextA, "x4"},
      {"9 to 10: caption 10, next 20", 9, 10, 1, 10, 20, ObjectCall::kTextB, " 10"},
      {"5 to 55: caption 10 only", 5, 10, 50, 55, 20, ObjectCall::kTextB, " 10"},
      {"55 catches up one step", 55, 20, 1, 56, 30, ObjectCall::kTextB, " 20"},
      {"90 steps by 10", 95, 90, 1, 96, 100, ObjectCall::kTextB, " 90"},
      {"100 steps by 50", 120, 100, 1, 121, 150, ObjectCall::kTextB, " 100"},
      {"950 steps by 50", 960, 950, 1, 961, 1000, ObjectCall::kTextB, " 950"},
      {"1000 steps by 100", 1000, 1000, 1, 1001, 1100, ObjectCall::kTextB, " 1,000"},
      {"1100 steps by 100", 1100, 1100, 1, 1101, 1200, ObjectCall::kTextB, " 1,100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    side.multiplier = c.multiplier;
    side.next_milestone = c.milestone;
    CallRecorder recorder;
    Pickup* p = PickupAt(0.0f, 0.0f, c.value);
    p->collect(*player);
    EXPECT_EQ(side.multiplier, c.new_multiplier);
    EXPECT_EQ(side.next_milestone, c.new_milestone);
    ASSERT_EQ(recorder.Count(c.text_kind), 1u);
    // The caption's text is the language's (empty in tests); the number follows it.
    EXPECT_EQ(recorder.Texts(c.text_kind)[0], c.text);
    EXPECT_EQ(recorder.Ids(c.text_kind)[0], 1);
    EXPECT_TRUE(p->dead());
    EXPECT_EQ(p->velocity.x, 0.0f);
  }
}

TEST_F(Pickups, ALabelStandsClearOfTheShipThatTookItInEveryCornerAndTheMiddle) {
  // The label's box (14 units high at its largest, kept inside the walls by the drawing) must
  // not reach the ship's hull: in a corner the walls used to hold it on the ship.
  constexpr float kHalfHeight = 0.5f * title::text_base_scale;
  const float ex = title::arena_extent_x, ey = title::arena_extent_y;
  const float r = 12.0f;
  struct Case {
    const char* what;
    float x, y;
  };
  // A ship in a corner touches both walls. In the bottom corners its hull ends at the wall, so the
  // label has to go above it; in the top corners it has to go below, as y grows downwards.
  const Case cases[] = {{"top left", -ex + r, -ey + r},   {"top right", ex - r, -ey + r},
                        {"bottom left", -ex + r, ey - r}, {"bottom right", ex - r, ey - r},
                        {"middle", 0.0f, 0.0f}};
  auto& side = game_state.sides[0];
  for (const Case& c : cases) {
    for (const bool milestone : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.what << (milestone ? ", milestone" : ", count"));
      // A pickup of value 1 turns 9 into 10, which reaches the milestone, or 1 into 2, which does
      // not. That decides which kind of text is recorded.
      side.multiplier = milestone ? 9 : 1;
      side.next_milestone = 10;
      title::PlayerBase* player = MakePlayer(c.x, c.y, 0, r);
      CallRecorder recorder;
      PickupAt(c.x, c.y)->collect(*player);
      const auto kind = milestone ? ObjectCall::kTextB : ObjectCall::kTextA;
      ASSERT_EQ(recorder.Count(kind), 1u);
      for (const auto& call : recorder.calls) {
        if (call.kind != kind) continue;
        // Only vertical distance counts: the label must lie wholly below or wholly above the hull,
        // and one beside the ship at the same height would fail.
        const bool apart = call.at.y - kHalfHeight >= c.y + r || call.at.y + kHalfHeight <= c.y - r;
        EXPECT_TRUE(apart) << "label at " << call.at.y << ", ship at " << c.y;
        EXPECT_LE(std::fabs(call.at.y) + kHalfHeight, ey - title::text_wall_margin)
            << "inside the walls, where the drawing leaves it";
      }
    }
  }
}

uint32_t injected_tick = 0;
uint32_t InjectedTick() { return injected_tick; }

TEST_F(Pickups, CollectCuesArePacedAndAlternate) {
  title::pickup_set_tick_source(&InjectedTick);
  title::pickup_cue_toggle = 0;
  title::pickup_cue_last_tick = 0;
  title::PlayerBase* player = MakePlayer(0.0f, 0.0f);
  CallRecorder recorder;
  std::vector<std::vector<int32_t>> cues;
  // At 1000 cue 72 plays. 1010 is too soon after it and stays silent, without flipping the
  // alternation. 1040 is 40 ticks after the last cue and plays 71, and 1080 returns to 72.
  for (uint32_t t : {1000u, 1010u, 1040u, 1080u}) {
    injected_tick = t;
    recorder.calls.clear();
    PickupAt(0.0f, 0.0f)->collect(*player);
    cues.push_back(recorder.Cues());
  }
  const std::vector<std::vector<int32_t>> expected = {{72}, {}, {71}, {72}};
  EXPECT_EQ(cues, expected);
}

TEST_F(Pickups, BlinkExpiryAndLocks) {
  // The update adds a quarter second, so 2.9 becomes 3.15, and 3.9 becomes 4.15, which takes the
  // last two cases past their lifetime.
  title::frame_time = 0.25f;
  struct Case {
    const char* what;
    float age;
    bool targeted;
    bool dead_after;
    uint8_t hidden_after;
  };
  const Case cases[] = {
      {"young: shown", 1.0f, false, false, 0},
      {"last second, phase past the split: blanked", 2.9f, false, false, 1},
      {"last second with a target: shown", 2.9f, true, false, 0},
      {"expired: queued", 3.9f, false, true, 0},
      {"expired but homing: lives on", 3.9f, true, false, 0},
  };
  title::PlayerBase* player = MakePlayer(500.0f, 500.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set before the pickup is made, because the constructor chooses the lifetime from the mode.
    title::game_state.game_mode = title::kGameModeLives;
    Pickup* p = PickupAt(0.0f, 0.0f);
    p->age = c.age;
    p->target = c.targeted ? player : nullptr;
    p->update();
    EXPECT_EQ(p->dead(), c.dead_after);
    EXPECT_EQ(p->hidden, c.hidden_after);
    EXPECT_EQ(p->colour.w, c.hidden_after ? 0.0f : p->base_colour.w);
  }
}

TEST_F(Pickups, CaptureZonesPushPickupsOutAndAnswerOverlaps) {
  MakeZone(0.0f, 0.0f, 20.0f);
  // The two radii add up to 26, so circles 25 apart overlap by 1 and count.
  EXPECT_EQ(title::capture_zone_contains({25.0f, 0.0f}, 6.0f), 1);
  EXPECT_EQ(title::capture_zone_contains({26.0f, 0.0f}, 6.0f), 0);  // touching is not overlapping
  Pickup* p = PickupAt(16.0f, 0.0f);
  title::capture_zone_push_out(*p, 1.0f);
  // Overlap 20 + 6 - 16 = 10, pushed away from the centre.
  EXPECT_FLOAT_EQ(p->velocity.x, 10.0f);
  EXPECT_FLOAT_EQ(p->velocity.y, 0.0f);
  // At the centre there is no direction: a random kick of two draws instead.
  Pickup* centred = PickupAt(0.0f, 0.0f);
  // Copied after PickupAt, because construction draws four words of its own. The two steps below
  // then account for the kick alone.
  title::MtRandom expected = title::game_rng;
  title::capture_zone_push_out(*centred, 1.0f);
  title::rng_next_u32(expected);
  title::rng_next_u32(expected);
  EXPECT_EQ(std::memcmp(&expected, &title::game_rng, sizeof expected), 0);
}

}  // namespace
