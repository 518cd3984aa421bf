// Placements against a reference generator: how many words each query draws, in which order,
// which players it tests, and where the corner and wall answers land.
#include <gtest/gtest.h>

#include <cmath>

#include "flow/spawn_constants.h"
#include "flow/spawn_placement.h"
#include "tests/spawning/spawn_fixtures.h"

namespace spawn_test {
namespace {

using title::Point2;

// arena_random_point on a copy of the generator.
Point2 ReferencePoint(title::MtRandom& g) {
  // The y draw comes first, and separate statements fix that order. Calls placed straight in the
  // braces would run left to right and draw x first.
  const float y = title::rng_float_signed(g, title::arena_extent_y);
  const float x = title::rng_float_signed(g, title::arena_extent_x);
  return {x, y};
}

float ReferenceHeading(title::MtRandom& g) {
  // The low two bits of one word pick the axis: a word of 7 gives index 3, a heading of minus a
  // quarter turn.
  const uint32_t k = title::rng_next_u32(g) & 3u;
  const float headings[4] = {0.0f, 1.57079633f, 3.14159265f, -1.57079633f};
  return headings[k];
}

// True when the game generator has drawn exactly as many words as the reference.
bool InStep(title::MtRandom& reference) {
  // This draws a word from both generators, so they stay level with each other, but the reference
  // has to replay every expected draw before the call.
  return title::rng_next_u32(title::game_rng) == title::rng_next_u32(reference);
}

// The tests copy the game generator, run a placement, then replay on the copy the draws it should
// have made. Any change in the number or order of draws breaks them, even if the places still look
// right.
class SpawnPlacement : public SpawnTest {};

// No point in the arena is 10000 away from the player, so all 32 candidates fail, at two words
// each, and the last one is used anyway.
TEST_F(SpawnPlacement, AnImpossibleClearanceTakesThe32ndCandidateAfter64Words) {
  AddPlayer({0.0f, 0.0f});
  title::MtRandom reference = title::game_rng;
  Point2 out;
  title::arena_point_away_from_players(out, 10000.0f);
  Point2 last;
  for (int32_t i = 0; i < 32; ++i) last = ReferencePoint(reference);
  EXPECT_EQ(out.x, last.x);
  EXPECT_EQ(out.y, last.y);
  EXPECT_TRUE(InStep(reference));
}

// Players count in the order they were made. With four far ones first, the player on the spot is
// fifth and the first candidate stands; with three it is fourth and the candidate is refused. The
// far ones at 5000 take up places without ever refusing a candidate.
TEST_F(SpawnPlacement, OnlyTheFirstFourLivePlayersAtTheirPredictedPlacesAreTested) {
  struct Case {
    const char* what;
    int32_t far_before;   // live players far away, made first
    bool dead_on_spot;    // a dead player stands on the first candidate, made first
    bool live_on_spot;    // a live player on the candidate, made after the others
    Point2 velocity;      // of the player on the spot, which stands back by its look-ahead
    bool first_rejected;
  };
  const Case cases[] = {
      {"a fifth player is never tested", 4, false, true, {0, 0}, false},
      {"a fourth player is", 3, false, true, {0, 0}, true},
      {"a dead player is never tested", 0, true, false, {0, 0}, false},
      {"a player is tested where it will be", 0, false, true, {40.0f, -20.0f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Players left from an earlier case would use up some of the four places.
    title::objects_delete_all();
    // This copy looks ahead at the first candidate without moving the game generator, so a player
    // can be put exactly there.
    title::MtRandom reference = title::game_rng;
    const Point2 spot = ReferencePoint(reference);
    if (c.dead_on_spot) AddPlayer(spot)->flags |= title::kFlagDead;
    for (int32_t i = 0; i < c.far_before; ++i) AddPlayer({5000.0f, 5000.0f});
    if (c.live_on_spot) {
      // The player is set back by its velocity times the look-ahead, so its predicted place, not
      // its present one, falls on the candidate.
      const Point2 back{spot.x - c.velocity.x * title::kPlayerLookAhead,
                        spot.y - c.velocity.y * title::kPlayerLookAhead};
      AddPlayer(back, c.velocity);
    }
    // The look ahead used up words of the copy, so it is taken again before the replay.
    reference = title::game_rng;
    Point2 out;
    title::arena_point_away_from_players(out, 10.0f);
    const Point2 first = ReferencePoint(reference);
    // A refused first candidate costs two more words, and the second one is the answer.
    const Point2 expected = c.first_rejected ? ReferencePoint(reference) : first;
    EXPECT_EQ(out.x, expected.x);
    EXPECT_EQ(out.y, expected.y);
    EXPECT_TRUE(InStep(reference));
  }
}

TEST_F(SpawnPlacement, PlayerRingRejectsTooNearAndTooFar) {
  AddPlayer({0.0f, 0.0f});
  for (int32_t i = 0; i < 20; ++i) {
    Point2 out;
    title::arena_point_in_player_ring(out, 100.0f, 200.0f);
    // The player stands still at the origin, so the length of the point is its distance from the
    // player.
    const float d = std::hypot(out.x, out.y);
    // With an annulus this wide one of 32 tries lands inside it for this seed.
    EXPECT_GE(d, 100.0f);
    EXPECT_LE(d, 200.0f);
  }
}

// Corners 0, 1 and 2 follow each other round the arena, so a lead halfway along a side is equally
// near two of them. The lower number wins: 0 over 1, and 1 over 2.
TEST_F(SpawnPlacement, CornerNearestTheLead) {
  // Without a lead: one word picks the corner.
  title::MtRandom reference = title::game_rng;
  Point2 out;
  title::arena_corner_nearest_lead(out);
  Point2 corner;
  title::arena_edge_point(corner, title::rng_next_u32(reference) & 3u);
  EXPECT_EQ(out.x, corner.x);
  EXPECT_EQ(out.y, corner.y);
  EXPECT_TRUE(InStep(reference));

  struct Case {
    Point2 lead;
    uint32_t corner;
  };
  const Case cases[] = {{{-400.0f, -250.0f}, 0},
                        {{300.0f, 250.0f}, 2},
                        {{0.0f, title::kCornerNegY}, 0},   // between 0 and 1: the lower
                        {{title::kCornerPosX, 0.0f}, 1}};  // between 1 and 2
  for (const Case& c : cases) {
    title::objects_delete_all();
    AddPlayer(c.lead);
    reference = title::game_rng;
    title::arena_corner_nearest_lead(out);
    title::arena_edge_point(corner, c.corner);
    EXPECT_EQ(out.x, corner.x) << c.corner;
    EXPECT_EQ(out.y, corner.y) << c.corner;
    // The copy was taken just before the call, so being in step means that no word was drawn.
    EXPECT_TRUE(InStep(reference)) << "a lead needs no draw";
  }
}

// Walls 0 and 1 fix x, and 2 and 3 fix y. The other coordinate follows the reference point until
// it meets a clamp: y = 50 is kept, while y = -1000 becomes kWallClampNegY.
TEST_F(SpawnPlacement, WallPlacementsClampBetweenTheCornersAndFaceInward) {
  struct Case {
    int32_t wall;
    Point2 reference;
    title::Placement expected;
  };
  const Case cases[] = {
      {0, {0.0f, 50.0f}, {title::kCornerNegX, 50.0f, title::kHeadingInFromNegX}},
      {1, {0.0f, -1000.0f}, {title::kCornerPosX, float(title::kWallClampNegY),
                             title::kHeadingInFromPosX}},
      {0, {0.0f, 1000.0f}, {title::kCornerNegX, float(title::kWallClampPosY),
                            title::kHeadingInFromNegX}},
      {2, {-900.0f, 0.0f}, {float(title::kWallClampNegX), title::kCornerNegY,
                            title::kHeadingInFromNegY}},
      {3, {900.0f, 0.0f}, {float(title::kWallClampPosX), title::kCornerPosY,
                           title::kHeadingInFromPosY}},
      {3, {-12.5f, 0.0f}, {-12.5f, title::kCornerPosY, title::kHeadingInFromPosY}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wall);
    title::Placement p{};
    title::wall_placement_nearest(p, c.wall, c.reference);
    EXPECT_EQ(p.x, c.expected.x);
    EXPECT_EQ(p.y, c.expected.y);
    EXPECT_EQ(p.heading, c.expected.heading);
  }
  // Any other wall: the origin and a random axis heading (one word).
  for (int32_t wall : {4, -1}) {
    title::MtRandom reference = title::game_rng;
    title::Placement p{};
    title::wall_placement_nearest(p, wall, {300.0f, 300.0f});
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_FLOAT_EQ(p.heading, ReferenceHeading(reference));
    EXPECT_TRUE(InStep(reference));
  }
}

TEST_F(SpawnPlacement, WallNearestTheLeadAndTheOriginWithoutOne) {
  title::Placement p{};
  title::MtRandom reference = title::game_rng;
  title::wall_placement_near_lead(p);
  EXPECT_EQ(p.x, 0.0f);
  EXPECT_EQ(p.y, 0.0f);
  EXPECT_FLOAT_EQ(p.heading, ReferenceHeading(reference));

  AddPlayer({400.0f, -30.0f});
  // The player at x = 400 is nearest the +x wall, and its y of -30 lies between the clamps and is
  // kept.
  title::wall_placement_near_lead(p);
  EXPECT_EQ(p.x, title::kCornerPosX);
  EXPECT_EQ(p.y, -30.0f);
  EXPECT_EQ(p.heading, title::kHeadingInFromPosX);
}

TEST_F(SpawnPlacement, RandomSpawnsDrawTheHeadingBeforeThePosition) {
  title::MtRandom reference = title::game_rng;
  title::spawn_at_random_position(title::kSpawnDodger, title::kSpawnClearance);
  // The heading word is spent even for a code that ignores it. Leaving out this draw would shift
  // the replay by one word and give a wrong position.
  ReferenceHeading(reference);  // drawn first, unused by code 3
  const Point2 at = ReferencePoint(reference);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_FLOAT_EQ(made[0].heading, 0.0f) << "code 3 ignores the heading";
  EXPECT_EQ(made[0].at.x, at.x);
  EXPECT_EQ(made[0].at.y, at.y);
  EXPECT_TRUE(InStep(reference));

  made.clear();
  // The game generator has moved on since the first copy, so the second spawn needs a new one.
  reference = title::game_rng;
  title::spawn_at_random_position(title::kSpawnWanderer, title::kSpawnClearance);
  EXPECT_FLOAT_EQ(made.at(0).heading, ReferenceHeading(reference));
  const Point2 at12 = ReferencePoint(reference);
  EXPECT_EQ(made[0].at.x, at12.x);
}

// Tumbler and SpinHomer never toss, even with budget, and neither does another code at budget 0. A
// toss comes before the heading. If it is won, the object goes near the lead and no position is
// drawn; otherwise the heading and a random position follow.
TEST_F(SpawnPlacement, TimedWaveSpawnTossesOnlyForOtherCodesWithBudgetLeft) {
  struct Case {
    const char* what;
    title::SpawnCode code;
    int32_t budget;
    bool tosses;
  };
  const Case cases[] = {{"Tumbler", title::kSpawnTumbler, 1, false},
                        {"SpinHomer", title::kSpawnSpinHomer, 1, false},
                        {"no budget", title::kSpawnDodger, 0, false},
                        {"budget left", title::kSpawnDodger, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The trials run on along one random stream, so the toss is tried with different words.
    for (int32_t trial = 0; trial < 8; ++trial) {
      made.clear();
      // Each trial gets a new budget, since a won toss takes it from 1 to 0 and the next trial
      // would then not toss.
      title::NearLeadBudget budget{0, c.budget};
      title::MtRandom reference = title::game_rng;
      title::timed_wave_spawn(budget, c.code);
      bool near_lead = false;
      if (c.tosses) {
        near_lead = title::kNearLeadChance > title::rng_float(reference, 1.0f);
      }
      // No lead player: a won toss places at the origin with a random axis heading.
      ReferenceHeading(reference);
      const Point2 at = near_lead ? Point2{0.0f, 0.0f} : ReferencePoint(reference);
      ASSERT_EQ(made.size(), 1u);
      EXPECT_EQ(made[0].at.x, at.x);
      EXPECT_EQ(made[0].at.y, at.y);
      EXPECT_EQ(budget.near_lead, c.budget - (near_lead ? 1 : 0));
      EXPECT_TRUE(InStep(reference));
    }
  }
}

}  // namespace
}  // namespace spawn_test
