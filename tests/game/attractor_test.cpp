// The Attractor: the hit sequence to its death and Blast, kills that leave none, the overload into
// WobbleChasers, the limit warning's cadence, the mode-7 stop and the attract screen's silence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/cues/cue_ids.h"
#include "objects/player/blast.h"
#include "objects/player/bullet.h"
#include "objects/type_ids.h"
#include "objects/enemies/wobble_chaser.h"
#include "objects/enemies/attractor.h"
#include "objects/pickup.h"
#include "tests/game/attractor_fixtures.h"

namespace prismora::test {
namespace {

using title::Attractor;
using title::KillInfo;
using title::ObjectCall;
using title::Point2;

// Drives whole Attractors through hit(), kill() and update() and checks the outcome in their
// fields, in the object lists, in side 0's score and in the recorder's calls. A hit spends one
// unit of mass and a swallow adds one, so the mass decides between the two ends covered here:
// death with a Blast when hits use it up, or an overload when it passes the limit. Tests clear the
// recorder just before the step they examine, so that its lists hold that step's calls alone.
// Tunables the constructor reads have to be set before the Attractor is made.
class AttractorTest : public WaveWorld {};

TEST_F(AttractorTest, ConstructionDrawsTwoWordsAndSetsTheMassEnemyUp) {
  // A copy taken before construction replays the same words, so the test can predict the angle and
  // phase without fixing a seed here.
  title::MtRandom expected = title::game_rng;
  const uint32_t r = title::rng_next_u32(expected);
  const uint32_t r2 = title::rng_next_u32(expected);
  auto* a = title::world_alloc<Attractor>(Point2{5.0f, 6.0f});
  // Equal states mean the constructor drew exactly two words. The order matters too: the first
  // word gives the angle, the second the phase.
  EXPECT_EQ(std::memcmp(&expected, &title::game_rng, sizeof expected), 0);
  EXPECT_FLOAT_EQ(a->angle,
                  (static_cast<float>(r) * title::random_signed_scale - 1.0f) *
                      title::attractor_angle_scale);
  EXPECT_FLOAT_EQ(a->phase,
                  static_cast<float>(r2) * title::random_word_scale * title::attractor_circle_span);
  EXPECT_EQ(a->mass, 6);
  // The radius follows the mass: the start mass of 6 plus a fixed base.
  EXPECT_EQ(a->radius, 6.0f + title::attractor_size_base);
  const uint32_t want = title::kFlagHarmful | title::kFlagAppearing | title::kFlagHeavyPull |
                        title::kFlagNeverSwallowed | title::kFlagPreDraw | title::kFlagCounted;
  // Masking with want checks that these flags are all present and leaves other flags free to be
  // set.
  EXPECT_EQ(a->flags & want, want);
  EXPECT_EQ(a->outline_count, title::kAttractorOutlinePoints);
  // The shared outline closes on the unit circle.
  EXPECT_NEAR(title::attractor_outline[47].x, title::attractor_outline[0].x, 1e-5f);
  EXPECT_EQ(LiveMembers(title::kListAttractors), 1);
}

// The start mass of 6 sets the count: hits one to five leave 5, 4, 3, 2 and 1, and the sixth
// leaves 0 and kills.
TEST_F(AttractorTest, SixHitsEachPushFirstThenHurtFiveTimesAndKillWithABlast) {
  title::PlayerBase* player = MakePlayer({400.0f, 300.0f});
  // A real shot: the kill award reads the shot's own fields (its gate charge).
  title::Bullet* shot = title::world_alloc<title::Bullet>(
      title::Point2{-30.0f, 0.0f}, title::Point2{0.0f, 0.0f}, 0u, 0, 0.0f, 0.0f);
  Attractor* a = Awake({0.0f, 0.0f});
  Target* bystander = MakeTarget({60.0f, 0.0f}, kTypeOther, 0);
  for (int hit = 1; hit <= 6; ++hit) {
    SCOPED_TRACE(hit);
    recorder.calls.clear();
    // Zeroed before the hit so that a positive velocity can only come from this hit's push, not
    // from an earlier one. The repelled flag is reset for the same reason.
    bystander->velocity = {0.0f, 0.0f};
    a->repelled = 0;
    a->hit(KillInfo{shot, player, title::kCauseProjectile});
    EXPECT_GT(bystander->velocity.x, 0.0f);  // thrown away from the centre, the killing hit too
    EXPECT_EQ(a->repelled, 1);
    EXPECT_EQ(a->active, 1);
    EXPECT_EQ(a->mass, 6 - hit);
    if (hit < 6) {
      EXPECT_EQ(recorder.Cues(), std::vector<int32_t>{title::cue_number(title::kCueAttractorHurt)});
      EXPECT_EQ(recorder.Ids(ObjectCall::kBurst),
                std::vector<int32_t>{title::kAttractorHurtBurstCount});
      EXPECT_FALSE(a->dead());
      EXPECT_EQ(LiveMembers(title::kListBlasts), 0);
    } else {
      EXPECT_EQ(recorder.Cues(), std::vector<int32_t>{title::cue_number(title::kCueAttractorKill)});
      // The killing hit replaces the hurt effects instead of adding to them: no hurt burst and no
      // hurt cue, but debris and the kill cue.
      EXPECT_EQ(recorder.Count(ObjectCall::kBurst), 0u);
      EXPECT_EQ(recorder.Count(ObjectCall::kDebris), 1u);
      EXPECT_TRUE(a->dead());
      EXPECT_GT(title::game_state.sides[0].score, 0u);
      EXPECT_GT(LiveMembers(title::kListPickups), 0);
      ASSERT_EQ(LiveMembers(title::kListBlasts), 1);
      const auto* b =
          static_cast<title::Blast*>(title::object_lists[title::kListBlasts].next->owner);
      EXPECT_EQ(b->kind, title::kBlastAttractor);
      // The Blast keeps the attacker from the kill record, the player, and not the shot that was
      // its source.
      EXPECT_EQ(b->target, player);
      EXPECT_EQ(b->max_radius, title::attractor_blast_radius);
    }
  }
}

// A Blast needs both conditions: the mass must be spent and the cause must be a suitable one. A
// chain kill shows both sides, leaving none with mass 3 and one with mass 0.
TEST_F(AttractorTest, KillsWithMassLeftOrByOtherCausesLeaveNoBlastAndASecondKillDoesNothing) {
  struct Case {
    const char* what;
    int32_t mass;
    int32_t cause;
    bool blast;
  };
  const Case cases[] = {
      {"bomb with mass 3", 3, title::kCauseBomb, false},
      {"chain with mass 3", 3, title::kCauseChain, false},
      {"sweep with mass spent", 0, title::kCauseSwept, false},
      {"contact with mass spent", 0, title::kCauseContact, false},
      {"chain with mass spent", 0, title::kCauseChain, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    title::PlayerBase* player = MakePlayer({400.0f, 300.0f});
    Attractor* a = Awake({0.0f, 0.0f});
    // Calling kill() directly skips the unit of mass that hit() would spend, so the row's value is
    // what the kill sees.
    a->mass = c.mass;
    a->kill(KillInfo{player, player, c.cause});
    EXPECT_TRUE(a->dead());
    EXPECT_EQ(LiveMembers(title::kListBlasts), c.blast ? 1 : 0);
    recorder.calls.clear();
    const uint64_t score = title::game_state.sides[0].score;
    // A projectile is the cause that leaves a Blast in the six-hit test. In the rows with the mass
    // spent, only the check for being already dead stops a second Blast and a second award.
    a->kill(KillInfo{player, player, title::kCauseProjectile});
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(title::game_state.sides[0].score, score);
    EXPECT_EQ(LiveMembers(title::kListBlasts), c.blast ? 1 : 0);
    title::objects_delete_all();
  }
}

TEST_F(AttractorTest, ASwallowAtTheLimitOverloadsIntoRingsOfSevenFiveAndThree) {
  title::PlayerBase* player = MakePlayer({400.0f, 300.0f});
  Attractor* a = Awake({0.0f, 0.0f});
  a->active = 1;
  // At the limit but not over it. The swallow in the coming update takes the mass from 12 to 13,
  // and the overload must follow within that same update.
  a->mass = 12;
  Target* prey = MakeTarget({0.5f, 0.0f}, kTypeOther, title::kFlagHarmful);
  a->update();
  EXPECT_EQ(prey->kills, 1);
  EXPECT_EQ(a->mass, 13);
  EXPECT_EQ(a->overloaded, 1);
  EXPECT_NE(a->flags & title::kFlagNoPlayerContact, 0u);
  const std::vector<int32_t> cues = recorder.Cues();
  // Counted rather than compared as a whole list, so other cues sounding in the same update don't
  // fail the test.
  EXPECT_EQ(std::count(cues.begin(), cues.end(), title::cue_number(title::kCueAttractorOverload)), 1);
  // Each ring by its launch speed: seven, five, three.
  int per_ring[3] = {0, 0, 0};
  const float speeds[3] = {title::attractor_ring7_speed, title::attractor_ring5_speed,
                           title::attractor_ring3_speed};
  const title::ObjectList& all = title::object_lists[title::kListAllObjects];
  for (const title::ListNode* n = all.next; n != &all; n = n->next) {
    // The list of all objects also holds the Attractor, the player and the prey, so only
    // WobbleChasers are sorted into rings.
    if (n->owner->type_id != title::kTypeWobbleChaser) continue;
    const float v = std::hypot(n->owner->velocity.x, n->owner->velocity.y);
    for (int ring = 0; ring < 3; ++ring) {
      // A launch speed is the ring's factor times the common launch speed, which makes the length
      // of the velocity enough to tell the rings apart. The tolerance absorbs the rounding from
      // splitting it into x and y.
      if (std::fabs(v - speeds[ring] * title::wobble_chaser_launch_speed) < 0.01f) ++per_ring[ring];
    }
  }
  EXPECT_EQ(per_ring[0], 7);
  EXPECT_EQ(per_ring[1], 5);
  EXPECT_EQ(per_ring[2], 3);

  recorder.calls.clear();
  const uint64_t score = title::game_state.sides[0].score;
  // The overloading update leaves the Attractor in place, and this next one removes it. That
  // removal must not go through the rewarded death.
  a->update();
  EXPECT_TRUE(a->dead());
  EXPECT_TRUE(recorder.calls.empty());  // no award, pickups, debris or cue 16
  EXPECT_EQ(title::game_state.sides[0].score, score);
  (void)player;
}

TEST_F(AttractorTest, AFailedWobbleChaserIsSkippedAndTheRingsGoOn) {
  Attractor* a = Awake({0.0f, 0.0f});
  a->active = 1;
  a->mass = 13;
  // Set after Awake, so the failure falls on an allocation made by update() and not on the
  // Attractor itself. TearDown clears the injection.
  title::world_alloc_inject_failures(3, 1);
  a->update();
  // The rings ask for 7 + 5 + 3 = 15, and the single failed one leaves 14. Stopping at the failure
  // would leave far fewer.
  EXPECT_EQ(LiveOfType(title::kTypeWobbleChaser), 14);
}

TEST_F(AttractorTest, TheLimitWarningSoundsOnTheFirstUpdateAndEveryThirtyAfterUntilAHit) {
  Attractor* a = Awake({0.0f, 0.0f});
  a->active = 1;
  a->mass = 12;
  std::vector<int> warned_at;
  for (int u = 1; u <= 61; ++u) {
    recorder.calls.clear();
    a->update();
    // The whole cue list must be the warning alone, so an update with an additional cue would not
    // be recorded as a warning.
    if (recorder.Cues() == std::vector<int32_t>{title::cue_number(title::kCueAttractorAtLimit)}) {
      warned_at.push_back(u);
    }
  }
  EXPECT_EQ(warned_at, (std::vector<int>{1, 31, 61}));
  a->hit(KillInfo{a, a, title::kCauseProjectile});
  // The hit brought the mass to 11, and it is this update, seeing it below the limit, that sets
  // the tick count back to 0.
  a->update();
  EXPECT_EQ(a->limit_ticks, 0);
  a->mass = 12;
  recorder.calls.clear();
  // With the count restarted the warning sounds at once. Had the old cadence gone on from update
  // 61, the next one would have been due at update 91.
  a->update();
  EXPECT_EQ(recorder.Cues(), std::vector<int32_t>{title::cue_number(title::kCueAttractorAtLimit)});
}

TEST_F(AttractorTest, InModeSevenItEndsEveryUpdateAtRest) {
  MakePlayer({200.0f, 0.0f});
  Attractor* a = Awake({0.0f, 0.0f});
  title::game_state.game_mode = title::kGameModePairSpinners;
  // Only the first pass starts with this velocity. The later passes check that update() leaves no
  // movement of its own behind either.
  a->velocity = {50.0f, -20.0f};
  for (int u = 0; u < 5; ++u) {
    a->update();
    EXPECT_EQ(a->velocity.x, 0.0f);
    EXPECT_EQ(a->velocity.y, 0.0f);
  }
}

TEST_F(AttractorTest, TheAttractScreensVariantLaunchesNothingAndPlaysNoKillOrLimitCue) {
  Attractor* a = Awake({0.0f, 0.0f});
  title::attractor_make_attract(*a);
  EXPECT_EQ(a->active, 1);
  EXPECT_EQ(a->outline_count, 0);
  a->mass = 12;
  // Thirty-one updates cover both the first warning and its first repeat, at updates 1 and 31 in
  // the ordinary cadence.
  for (int u = 0; u < 31; ++u) a->update();
  EXPECT_EQ(recorder.Count(ObjectCall::kCue), 0u);
  EXPECT_EQ(recorder.Count(ObjectCall::kLevel), 0u);
  a->mass = 13;
  a->update();
  // The variant is not wholly silent: the overload cue still plays, although no WobbleChasers are
  // launched.
  EXPECT_EQ(recorder.Cues(), std::vector<int32_t>{title::cue_number(title::kCueAttractorOverload)});
  EXPECT_EQ(LiveOfType(title::kTypeWobbleChaser), 0);

  // A fresh Attractor is needed because the first has already overloaded and its next update would
  // remove it.
  Attractor* b = Awake({100.0f, 0.0f});
  title::attractor_make_attract(*b);
  recorder.calls.clear();
  b->kill(KillInfo{b, b, title::kCauseSwept});
  EXPECT_TRUE(recorder.Cues().empty());
}

TEST_F(AttractorTest, AnActiveAttractorReportsItsMassAsAnAudioLevelAndPulsesTheGrid) {
  Attractor* a = Awake({0.0f, 0.0f});
  a->update();
  EXPECT_EQ(recorder.Count(ObjectCall::kLevel), 0u);  // passive: silent
  a->active = 1;
  a->update();
  // The reported level is the mass itself, still 6 because nothing was hit or swallowed.
  EXPECT_EQ(recorder.Ids(ObjectCall::kLevel), std::vector<int32_t>{6});
  title::AttractorSample sample{};
  title::attractor_sample_read(*a, sample);
  EXPECT_EQ(sample.size, a->grid_pulse);
  EXPECT_EQ(sample.active, 1);
}

TEST_F(AttractorTest, AnyStartMassAndLimitInRangeWork) {
  struct Case {
    const char* what;
    int32_t start, limit;
    bool overloads_at_first_update;
    bool first_hit_kills;
  };
  const Case cases[] = {
      {"start 0: the first hit kills", 0, 12, false, true},
      {"start above the limit: overloads at once", 50, 0, true, false},
      {"start at the limit: warns, no overload", 12, 12, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    title::attractor_start_mass.value = c.start;
    title::attractor_mass_limit.value = c.limit;
    Attractor* a = Awake({0.0f, 0.0f});
    // With a start mass of 0 the radius is just the fixed base, which must remain above zero.
    EXPECT_GT(a->radius, 0.0f);
    a->update();
    // The Attractor was never made active, so the overload depends on the mass against the limit
    // and not on being active. The comparison is strict: 12 against 12 does not overload, 50
    // against 0 does.
    EXPECT_EQ(a->overloaded, c.overloads_at_first_update ? 1 : 0);
    // A second Attractor takes the hit before it has had an update, so it is judged on its start
    // mass alone and not on the first one's overload.
    Attractor* b = Awake({200.0f, 0.0f});
    b->hit(KillInfo{b, b, title::kCauseProjectile});
    EXPECT_EQ(b->dead(), c.first_hit_kills);
    title::objects_delete_all();
  }
}

}  // namespace
}  // namespace prismora::test
