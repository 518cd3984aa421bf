// The spawn factory on fake constructors: the cues per code, the attractor block, codes without a
// class or outside the table, the pairs and their draws, the chain root's wall, and what it
// refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "audio/cues/cue_ids.h"
#include "flow/spawn_constants.h"
#include "objects/cell_grids.h"
#include "objects/enemies/gate_post.h"
#include "tests/spawning/spawn_fixtures.h"
#include "tests/support/log_capture.h"

namespace spawn_test {
namespace {

using title::GameObject;
using title::Point2;

using Cues = std::vector<int32_t>;

// Takes the position by value, so a point the factory moves changes only this copy. Tests that
// look at the moved point call spawn_entity_by_type themselves.
GameObject* Spawn(int32_t code, Point2 at = {10.0f, 20.0f}, float heading = 0.0f,
                  uint8_t force = 0) {
  return title::spawn_entity_by_type(title::spawn_code_from_number(code), at, heading, force);
}

// Copies the cues before clearing them, so each call returns just what was played since the last
// one. A call left out would carry its cues over into the next check.
Cues TakeCues() {
  Cues c = title::audio_cues_played();
  title::audio_cues_clear();
  return c;
}

// The offset the game generator would give next, drawn from a copy of it.
Point2 NextOffset(title::MtRandom& reference, float spread) {
  // Moves the reference generator on, so calls have to be made in the order the factory is
  // expected to draw.
  Point2 o;
  title::rng_point_in_square(o, reference, spread);
  return o;
}

class SpawnFactory : public SpawnTest {};

TEST_F(SpawnFactory, FirstRequestPlaysTheFirstSpawnCueThenTheSpawnCueLaterOnlyTheSpawnCue) {
  struct Case {
    int32_t code;
    int32_t spawn_cue;  // -1: none
  };
  // Every code in the table that has a class, 1 to 25. Code 1 gives the first-seen cue and 10,
  // then 10 alone; code 7, without a spawn cue, gives the first-seen cue and then silence.
  const Case cases[] = {{1, 10},  {2, 11},  {3, 13},  {4, 12},  {5, 14},  {6, 19},  {7, -1},
                        {8, 21},  {9, -1},  {10, -1}, {11, 59}, {12, 48}, {13, -1}, {14, 95},
                        {15, -1}, {16, 49}, {17, -1}, {18, 60}, {19, -1}, {20, 62}, {21, -1},
                        {22, 47}, {23, -1}, {24, -1}, {25, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const Cues once = c.spawn_cue < 0 ? Cues{} : Cues{c.spawn_cue};
    Cues first{title::cue_number(title::kCueEnemyKindFirstSeen)};
    first.insert(first.end(), once.begin(), once.end());
    EXPECT_NE(Spawn(c.code), nullptr);
    EXPECT_EQ(TakeCues(), first);
    EXPECT_NE(Spawn(c.code), nullptr);
    EXPECT_EQ(TakeCues(), once);
  }
  // The first-seen flags last until this reset, so a repeated kind stays unannounced for the whole
  // game.
  title::spawn_seen_reset();
  Spawn(1);
  EXPECT_EQ(TakeCues(), (Cues{title::cue_number(title::kCueEnemyKindFirstSeen), 10})) << "a new game announces again";
}

TEST_F(SpawnFactory, BlockedAttractorMakesNothingWithoutForceAndIsStillAnnouncedOnce) {
  // The block stays on for the whole test, so the last request gets through by its force argument
  // alone.
  title::attractor_spawn_block.value = 1;
  EXPECT_EQ(Spawn(5), nullptr);
  EXPECT_EQ(TakeCues(), Cues{title::cue_number(title::kCueEnemyKindFirstSeen)});
  EXPECT_EQ(Spawn(5), nullptr);
  EXPECT_EQ(TakeCues(), Cues{});
  EXPECT_TRUE(made.empty());

  GameObject* forced = Spawn(5, {0.0f, 0.0f}, 0.0f, 1);
  ASSERT_NE(forced, nullptr);
  // Only the spawn cue: the refused request had already used up the announcement. That refusal
  // played no spawn cue, so the block is tested between the two cues.
  EXPECT_EQ(TakeCues(), Cues{14});
  EXPECT_EQ(MadeCodes(), std::vector<int32_t>{5});
}

TEST_F(SpawnFactory, CodesWithoutAClassMakeNothing) {
  // Code 0 has a first-spawn entry: announced once, nothing made.
  EXPECT_EQ(Spawn(0), nullptr);
  EXPECT_EQ(TakeCues(), Cues{title::cue_number(title::kCueEnemyKindFirstSeen)});
  EXPECT_EQ(Spawn(0), nullptr);
  EXPECT_EQ(TakeCues(), Cues{});
  // Codes outside the table touch no flag and play nothing; each is logged.
  prismora::test::ScopedLogCapture log;
  // -1 and 26 lie just outside the table of 0 to 25, and the lowest int32_t covers the far end of
  // the negative range.
  for (int32_t code : {-1, 26, 1000, std::numeric_limits<int32_t>::min()}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(Spawn(code), nullptr);
    EXPECT_EQ(TakeCues(), Cues{});
    EXPECT_EQ(log.Matching({"spawn code " + std::to_string(code), "outside"}).size(), 1u)
        << log.All();
  }
  EXPECT_TRUE(made.empty());
}

TEST_F(SpawnFactory, AClassThatMakesNothingKeepsItsCuesAndIsLoggedOncePerGame) {
  // Makes the fake constructor for code 6 return nothing, as a class does when it cannot build its
  // object.
  fake_fails[6] = true;
  prismora::test::ScopedLogCapture log;
  EXPECT_EQ(Spawn(6), nullptr);
  EXPECT_EQ(Spawn(6), nullptr);
  // The spawn cue plays on both attempts, so it does not depend on an object having been made.
  EXPECT_EQ(TakeCues(), (Cues{title::cue_number(title::kCueEnemyKindFirstSeen), 19, 19}));
  EXPECT_EQ(log.Matching({"spawn code 6 made nothing"}).size(), 1u) << log.All();
  // Also clears the mark that keeps the failure from being logged again. The capture keeps earlier
  // lines, so the total goes from one to two.
  title::spawn_seen_reset();
  Spawn(6);
  EXPECT_EQ(log.Matching({"spawn code 6 made nothing"}).size(), 2u) << log.All();
}

TEST_F(SpawnFactory, DartersComeInTwosEachAtItsOwnOffsetAndTheSecondIsTheResult) {
  // A copy taken before the call replays the draws the factory is about to make, without
  // disturbing the game's generator.
  title::MtRandom reference = title::game_rng;
  const Point2 at{10.0f, 20.0f};
  GameObject* result = Spawn(7, at);
  ASSERT_EQ(made.size(), 2u);
  for (const Made& m : made) {
    const Point2 o = NextOffset(reference, title::kDarterSpread);
    EXPECT_EQ(m.at.x, at.x + o.x);
    EXPECT_EQ(m.at.y, at.y + o.y);
  }
  EXPECT_EQ(result, made[1].object);
  // Both generators must now give the same next number, which shows the factory drew exactly two
  // offsets. An extra draw would leave the positions right but shift every later random choice in
  // the game.
  EXPECT_EQ(title::rng_next_u32(title::game_rng), title::rng_next_u32(reference));
}

TEST_F(SpawnFactory, AFailedDarterAllocationDrawsNoOffset) {
  struct Case {
    const char* what;
    uint32_t skip;
    bool second_made;
  };
  // The second Darter is the result, so when only that one fails the call returns null although
  // the first was made and stays in the world.
  for (const Case c : {Case{"first fails", 0, true}, Case{"second fails", 1, false}}) {
    SCOPED_TRACE(c.what);
    made.clear();
    // Copied again for each case, because the previous case moved the game generator on.
    title::MtRandom reference = title::game_rng;
    // The arguments are how many allocations to let through and then how many to fail: 0, 1 fails
    // the first Darter and 1, 1 the second.
    title::world_alloc_inject_failures(c.skip, 1);
    GameObject* result = Spawn(7, {0.0f, 0.0f});
    ASSERT_EQ(made.size(), 1u);
    // Only one offset was drawn, whichever Darter got it.
    const Point2 o = NextOffset(reference, title::kDarterSpread);
    EXPECT_EQ(made[0].at.x, o.x);
    EXPECT_EQ(made[0].at.y, o.y);
    EXPECT_EQ(result, c.second_made ? made[0].object : nullptr);
    // Equal next numbers show that the failed Darter drew nothing, so the allocation has to be
    // decided before its offset is drawn.
    EXPECT_EQ(title::rng_next_u32(title::game_rng), title::rng_next_u32(reference));
  }
}

// The allocation hook the factory draws by: one injected failure per object, taken either by the
// early decision or by world_alloc, never by both.
TEST_F(SpawnFactory, AnEarlyAllocationDecisionTakesTheObjectsOneInjectedFailure) {
  // The early decision takes the one failure and says no, so the allocation after it succeeds.
  title::world_alloc_inject_failures(0, 1);
  EXPECT_FALSE(title::world_alloc_decide_next());
  EXPECT_NE(title::world_alloc<GameObject>(Point2{}, title::kTypeNone), nullptr)
      << "the failure was used up";

  // The decision uses up the pass and says yes. The allocation then follows that decision without
  // counting again, which leaves the failure for the object after it.
  title::world_alloc_inject_failures(1, 1);
  ASSERT_TRUE(title::world_alloc_decide_next());
  EXPECT_NE(title::world_alloc<GameObject>(Point2{}, title::kTypeNone), nullptr)
      << "decided: no second take";
  EXPECT_EQ(title::world_alloc<GameObject>(Point2{}, title::kTypeNone), nullptr)
      << "the next object's failure";

  title::world_alloc_inject_failures(1, 1);
  ASSERT_TRUE(title::world_alloc_decide_next());
  // Dropping the decision does not give back the pass it used. The next allocation has to count
  // for itself and meets the failure.
  title::world_alloc_forget_decision();
  EXPECT_EQ(title::world_alloc<GameObject>(Point2{}, title::kTypeNone), nullptr)
      << "a forgotten decision";
}

TEST_F(SpawnFactory, DividingPairIsLinkedFirstToSecondBothAppearingTheFirstAtThePosition) {
  title::MtRandom reference = title::game_rng;
  const Point2 at{-40.0f, 5.0f};
  GameObject* result = Spawn(9, at);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0].at.x, at.x);
  EXPECT_EQ(made[0].at.y, at.y);
  // The first offset drawn goes to the second member, as the first stands at the requested point
  // and draws none.
  const Point2 o = NextOffset(reference, title::kPairSpread);
  EXPECT_EQ(made[1].at.x, at.x + o.x);
  EXPECT_EQ(made[1].at.y, at.y + o.y);
  EXPECT_EQ(result, made[0].object);
  ASSERT_EQ(linked.size(), 1u);
  EXPECT_EQ(linked[0].first, made[0].object);
  EXPECT_EQ(linked[0].second, made[1].object);
  for (const Made& m : made) EXPECT_NE(m.object->flags & title::kFlagAppearing, 0u);

  // Without the second member the first is still linked (to nothing) and returned.
  made.clear();
  linked.clear();
  // Lets the first member through and fails the second. The link call still happens, with null as
  // the partner, so the linking code has to accept that.
  title::world_alloc_inject_failures(1, 1);
  result = Spawn(9, at);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(result, made[0].object);
  ASSERT_EQ(linked.size(), 1u);
  EXPECT_EQ(linked[0].second, nullptr);
}

TEST_F(SpawnFactory, GatePostsStandSymmetricAboutTheSeedsMidpointAtTheTetherDistance) {
  title::gate_post_tether_length.value = 110.0f;
  title::MtRandom reference = title::game_rng;
  const Point2 at{30.0f, -60.0f};
  GameObject* result = Spawn(16, at);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(result, made[0].object);
  // The two draws are seeds, not the final places: they give only the middle of the pair and its
  // direction, and the posts are then set half a tether to each side.
  const Point2 a = NextOffset(reference, title::kGateSpread);
  const Point2 b = NextOffset(reference, title::kGateSpread);
  // The mean of at + a and at + b. With at.x = 30 and offsets 2 and 4 it is (60 + 6) / 2 = 33.
  const Point2 mid{(2 * at.x + a.x + b.x) / 2, (2 * at.y + a.y + b.y) / 2};
  const Point2 p1 = made[0].at;
  const Point2 p2 = made[1].at;
  EXPECT_NEAR((p1.x + p2.x) / 2, mid.x, 1e-3);
  EXPECT_NEAR((p1.y + p2.y) / 2, mid.y, 1e-3);
  EXPECT_NEAR(std::hypot(p2.x - p1.x, p2.y - p1.y), 110.0f, 1e-3);
  // Along the seeds' line: the cross product of the two directions vanishes.
  const float cross = (p2.x - p1.x) * (b.y - a.y) - (p2.y - p1.y) * (b.x - a.x);
  // The tolerance is wider than for the positions because the cross product multiplies rounding
  // errors by the lengths of both vectors.
  EXPECT_NEAR(cross, 0.0f, 1e-2);
  ASSERT_EQ(linked.size(), 1u);
  EXPECT_EQ(linked[0].first, made[0].object);
}

TEST_F(SpawnFactory, GatePostsOnCoincidingSeedsLieAlongTheFixedDirection) {
  // Four equal state words give four equal draws: the two seeds coincide.
  title::game_rng.index = 0;
  // Two seeds with two coordinates each take four draws. Equal words are scrambled to equal
  // numbers, so both seeds land on the same point and leave no direction between them.
  for (int32_t i = 0; i < 4; ++i) title::game_rng.state[i] = 0x12345678u;
  struct Case {
    float tether;
    float half;
  };
  for (const Case c : {Case{110.0f, 55.0f}, Case{0.0f, 0.0f}}) {
    SCOPED_TRACE(c.tether);
    made.clear();
    // Going back to the first word makes each case read the same four equal words again.
    title::game_rng.index = 0;
    title::gate_post_tether_length.value = c.tether;
    Spawn(16, {0.0f, 0.0f});
    ASSERT_EQ(made.size(), 2u);
    const float mx = (made[0].at.x + made[1].at.x) / 2;
    // The fixed direction runs along x from the first post to the second: a tether of 110 puts
    // them at +55 and -55 from the middle, on the same y. A tether of 0 puts both on the middle.
    EXPECT_FLOAT_EQ(made[1].at.x - mx, c.half);
    EXPECT_FLOAT_EQ(made[0].at.x - mx, -c.half);
    EXPECT_FLOAT_EQ(made[0].at.y, made[1].at.y);
    // Catches a division by the zero distance between the seeds, which would show up as NaN or
    // infinity.
    EXPECT_TRUE(std::isfinite(made[0].at.x) && std::isfinite(made[1].at.x));
  }
}

TEST_F(SpawnFactory, RealGatePostsArePartnersWithTheLeaderFirst) {
  ASSERT_TRUE(title::cell_grids_create());
  // Takes out the fake constructors so that the real class is built. The cast below to GatePost
  // and the partner fields depend on it.
  title::spawn_makers_install(nullptr);
  title::gate_post_tether_length.value = 110.0f;
  auto* first = static_cast<title::GatePost*>(Spawn(16, {0.0f, 0.0f}));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->partner, nullptr);
  EXPECT_EQ(first->partner->partner, first);
  EXPECT_EQ(first->is_leader, 1);
  EXPECT_EQ(first->partner->is_leader, 0);
  // The objects go before the grids they were created with, the reverse of the set-up order.
  title::objects_delete_all();
  title::cell_grids_release();
}

TEST_F(SpawnFactory, ChainRootGoesOntoTheRelativelyNearestWallFacingInward) {
  const float X = title::arena_extent_x;
  const float Y = title::arena_extent_y;
  struct Case {
    const char* what;
    Point2 at;
    Point2 moved;
    float heading;
  };
  // Distances are judged as a share of each axis's half extent: 0.9 against 0.1 picks an x wall,
  // 0.1 against 0.5 a y wall, and the sign picks the side. The other coordinate is kept, and a tie
  // goes to y.
  const Case cases[] = {
      {"right wall", {0.9f * X, 0.1f * Y}, {X, 0.1f * Y}, title::kHeadingInFromPosX},
      {"left wall", {-0.9f * X, 0.1f * Y}, {-X, 0.1f * Y}, title::kHeadingInFromNegX},
      {"bottom wall", {0.1f * X, -0.5f * Y}, {0.1f * X, -Y}, title::kHeadingInFromNegY},
      {"equal ratios: a y wall", {0.5f * X, 0.5f * Y}, {0.5f * X, Y}, title::kHeadingInFromPosY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    made.clear();
    Point2 at = c.at;
    // The heading of 2.0 matches none of the expected ones, so a factory that passed it on instead
    // of using the wall's own would fail.
    title::spawn_entity_by_type(title::kSpawnChainRoot, at, 2.0f, 0);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].at.x, c.moved.x);
    EXPECT_EQ(made[0].at.y, c.moved.y);
    EXPECT_EQ(made[0].heading, c.heading);
    EXPECT_EQ(at.x, c.moved.x) << "the caller's pair holds the moved point";
    EXPECT_EQ(at.y, c.moved.y);
  }
}

TEST_F(SpawnFactory, HeadingReachesOnlyTheCodesThatUseIt) {
  Spawn(12, {0.0f, 0.0f}, 1.25f);
  Spawn(13, {0.0f, 0.0f}, 1.25f);
  Spawn(14, {0.0f, 0.0f}, 1.25f);
  Spawn(1, {0.0f, 0.0f}, 1.25f);
  ASSERT_EQ(made.size(), 4u);
  EXPECT_EQ(made[0].heading, 1.25f);
  EXPECT_EQ(made[1].heading, 1.25f);
  EXPECT_EQ(made[2].heading, 1.25f);
  EXPECT_NE(made[2].object->flags & title::kFlagAppearing, 0u) << "a WobbleChaser appears";
  // Code 1 ignores the 1.25 it was given and is built with a heading of 0.
  EXPECT_EQ(made[3].heading, 0.0f);
}

TEST_F(SpawnFactory, NonFinitePositionsAndHeadingsAreRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  prismora::test::ScopedLogCapture log;
  EXPECT_EQ(Spawn(1, {nan, 0.0f}), nullptr);
  EXPECT_EQ(Spawn(2, {0.0f, inf}), nullptr);
  EXPECT_EQ(Spawn(12, {0.0f, 0.0f}, nan), nullptr);
  // The requested point is finite here; the bad value enters only when the posts are placed, so
  // the placed positions have to be checked as well as the arguments.
  title::gate_post_tether_length.value = inf;
  EXPECT_EQ(Spawn(16, {0.0f, 0.0f}), nullptr);
  EXPECT_TRUE(made.empty());
  // Four requests give five lines: one for each single object and two for the gate pair, whose
  // posts are both placed by the infinite tether.
  EXPECT_EQ(log.Matching({"refused", "not finite"}).size(), 5u) << log.All();
  // A heading the code ignores does not matter.
  EXPECT_NE(Spawn(1, {0.0f, 0.0f}, nan), nullptr);
}

}  // namespace
}  // namespace spawn_test
