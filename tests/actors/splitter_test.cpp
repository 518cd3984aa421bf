// Splitter and SplitterPiece: the pieces of a shot kill (angles, cues, failed allocations), no
// pieces for any other death, the pieces' launch and spin, and the Splitter's homing and rocking.
#include <cmath>

#include "audio/cues/cue_ids.h"
#include "foundation/random.h"
#include "objects/player/bullet.h"
#include "objects/player/player.h"
#include "objects/enemies/splitter.h"
#include "objects/enemies/splitter_piece.h"
#include "objects/type_ids.h"
#include "tests/actors/actor_fixtures.h"

namespace prismora::test {
namespace {

class SplitterTest : public ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    RecordObjectCues();
    title::rng_seed(title::game_rng, 5150);  // one seed, whatever ran before
  }
  // The list's sentinel node has no owner, which ends the walk. Pieces come out in list order, and
  // the split test depends on that being the order in which they were made.
  static std::vector<title::SplitterPiece*> Pieces() {
    std::vector<title::SplitterPiece*> out;
    const title::ObjectList& list = title::object_lists[title::kListEntities];
    for (const title::ListNode* n = list.next; n->owner != nullptr; n = n->next) {
      if (n->owner->type_id == title::kTypeSplitterPiece) {
        out.push_back(static_cast<title::SplitterPiece*>(n->owner));
      }
    }
    return out;
  }
};

// Checks the split in full: three pieces spaced evenly from one random base angle, each with the
// shot's velocity plus its own launch, and the split cue ahead of the kill's cue.
TEST_F(SplitterTest, AShotKillMakesThreePiecesThenTheKillCue) {
  auto* s = title::world_alloc<title::Splitter>(title::Point2{50.0f, 20.0f});
  auto* shot = MakeProbe(40.0f, 20.0f, 2.0f, title::kTypeBullet, 0);
  shot->velocity = {400.0f, -30.0f};
  // Drawing from a copy foretells the kill's random number without using it up. This works only
  // while the spread is the first number that the kill takes from the generator.
  title::MtRandom copy = title::game_rng;
  const float base = title::rng_float_signed(copy, title::splitter_spread_scale);
  s->kill({shot, nullptr, title::kCauseProjectile});
  EXPECT_TRUE(s->dead());
  const std::vector<title::SplitterPiece*> pieces = Pieces();
  ASSERT_EQ(pieces.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    // Piece 0 takes the base angle, and pieces 1 and 2 lie one and two steps further round. The
    // angles are compared exactly, so the grouping matters: another order of the same float
    // operations could round differently.
    const float a = title::angle_reduce(
        base + (static_cast<float>(k) * title::splitter_piece_angle_step) *
                   title::splitter_piece_angle_unit);
    EXPECT_EQ(pieces[k]->angle, a);
    // The reduction keeps every angle within half a turn either way, even when the base and two
    // steps add up to more.
    EXPECT_LE(std::fabs(pieces[k]->angle), static_cast<float>(title::k_turn / 2.0));
    // The shot's velocity plus the launch along the angle.
    const float c = static_cast<float>(std::cos(double{a}));
    const float sn = static_cast<float>(std::sin(double{a}));
    EXPECT_FLOAT_EQ(pieces[k]->velocity.x, 400.0f + c * title::splitter_piece_launch_speed);
    EXPECT_FLOAT_EQ(pieces[k]->velocity.y, -30.0f + sn * title::splitter_piece_launch_speed);
    // Started a little way out along the launch direction.
    const float out = title::splitter_piece_launch_speed * title::splitter_piece_launch_step *
                      title::frame_time;
    // Only the launch speed moves the starting point. The shot's velocity is part of the piece's
    // velocity but not of this offset.
    EXPECT_FLOAT_EQ(pieces[k]->position.x, 50.0f + c * out);
    EXPECT_FLOAT_EQ(pieces[k]->position.y, 20.0f + sn * out);
    EXPECT_NE(pieces[k]->flags & title::kFlagCounted, 0u);
  }
  // Comparing the whole list checks the order as well as the count: one split cue for all three
  // pieces, then the kill's own.
  EXPECT_EQ(Cues(), (std::vector<int32_t>{title::cue_number(title::kCueSplitterSplit), 2}));
}

TEST_F(SplitterTest, AFailedPieceIsSkippedAndTheCuePlaysOnce) {
  auto* s = title::world_alloc<title::Splitter>(title::Point2{0.0f, 0.0f});
  auto* shot = MakeProbe(0.0f, 0.0f, 2.0f, title::kTypeBullet, 0);
  // Set after the Splitter and the shot exist, so the count starts at the kill's own allocations.
  // The first piece passes, the second fails and the third is still made.
  title::world_alloc_inject_failures(1, 1);  // the second piece cannot be had
  s->kill({shot, nullptr, title::kCauseProjectile});
  EXPECT_EQ(Pieces().size(), 2u);
  EXPECT_EQ(CueCount(title::kCueSplitterSplit), 1);
  EXPECT_TRUE(s->dead());
}

// Only a projectile splits a Splitter. The rows pair the other causes with the sources they come
// from, and contact appears twice, with a player and with an Attractor.
TEST_F(SplitterTest, OtherDeathsMakeNoPieces) {
  struct Case {
    const char* what;
    title::ObjectType source_type;
    int32_t cause;
  };
  const Case cases[] = {
      {"a bomb's blast", title::kTypeBlast, title::kCauseBomb},
      {"the game-over sweep", title::kTypeSplitter, title::kCauseSwept},
      {"a player's touch", title::kTypePlayer, title::kCauseContact},
      {"swallowed by an Attractor", title::kTypeAttractor, title::kCauseContact},
      {"a chain blast", title::kTypeBlast, title::kCauseChain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Cues().clear();
    auto* s = title::world_alloc<title::Splitter>(title::Point2{0.0f, 0.0f});
    title::GameObject* source = s;
    // In the sweep row the Splitter is its own source, so no probe is made for it.
    if (c.source_type != title::kTypeSplitter) source = MakeProbe(5.0f, 0.0f, 2.0f, c.source_type, 0);
    s->kill({source, source, c.cause});
    EXPECT_TRUE(s->dead());
    EXPECT_TRUE(Pieces().empty());
    EXPECT_EQ(CueCount(title::kCueSplitterSplit), 0);
    title::objects_delete_all();
  }
}

// A piece takes two random words when it is built: the first sets the size of the spin and the
// second its sign, flipped when the word is even. A word of 6 flips it and a word of 7 keeps it.
TEST_F(SplitterTest, PieceSpinSignFollowsTheParityOfItsSecondWord) {
  title::rng_seed(title::game_rng, 77);
  int flipped = 0, kept = 0;
  for (int i = 0; i < 64; ++i) {
    // The copy is taken anew before each piece, so it always stands where the piece's own draws
    // begin.
    title::MtRandom copy = title::game_rng;
    const float u = static_cast<float>(title::rng_next_u32(copy)) * title::k_rng_unit;
    // The fused form rounds once, where a separate multiply and add would round twice and could
    // miss the exact match below.
    const float spin = std::fma(u, title::splitter_piece_spin_range, title::splitter_piece_spin_min);
    const bool even = (title::rng_next_u32(copy) & 1u) == 0;
    auto* p = title::world_alloc<title::SplitterPiece>(title::Point2{0.0f, 0.0f},
                                                       title::Point2{0.0f, 0.0f}, 0.0f, 0.0f);
    EXPECT_EQ(p->spin, even ? spin * title::splitter_piece_spin_flip : spin);
    (even ? flipped : kept) += 1;
    p->destroy(true);
  }
  // Both signs must turn up in the 64 pieces, or half of the rule would go untested.
  EXPECT_GT(flipped, 0);
  EXPECT_GT(kept, 0);
}

TEST_F(SplitterTest, PieceThrustsWithSineOnXAndCosineOnYThenSpins) {
  auto* p = title::world_alloc<title::SplitterPiece>(title::Point2{0.0f, 0.0f},
                                                     title::Point2{0.0f, 0.0f}, 0.0f, 0.0f);
  p->velocity = {0.0f, 0.0f};
  p->angle = 0.0f;
  p->update();
  // At angle 0 the sine is 0 and the cosine 1, so the whole thrust goes to y. This is the reverse
  // of the launch, which uses the cosine for x.
  EXPECT_EQ(p->velocity.x, 0.0f);
  EXPECT_FLOAT_EQ(p->velocity.y, title::splitter_piece_thrust * title::splitter_piece_damping);
  // The spin is added after the thrust, since the velocity above still belongs to angle 0.
  EXPECT_EQ(p->angle, p->spin);
  // It settles into a circle: a thousand updates keep it moving within a bounded speed.
  for (int i = 0; i < 1000; ++i) p->update();
  const float speed = std::sqrt(p->velocity.x * p->velocity.x + p->velocity.y * p->velocity.y);
  // Each update adds the thrust and then damps, so the speed cannot pass the sum of a geometric
  // series. With thrust 10 and damping 0.9 that sum is 90, below the bound of 10 / 0.1 = 100.
  EXPECT_LT(speed, title::splitter_piece_thrust / (1.0f - title::splitter_piece_damping));
  EXPECT_GT(speed, 0.0f);
}

// The pull and the damping both need a living player. The far row expects the acceleration times
// the damping, so the pull is added first and damped in the same update.
TEST_F(SplitterTest, SplitterHomesRocksAndIsDampedOnlyWithATarget) {
  struct Case {
    const char* what;
    bool player;
    title::Point2 player_at;
    title::Point2 expected;  // velocity after one update from (10, 0)
  };
  const float d = title::splitter_damping;
  const Case cases[] = {
      {"no player: neither pulled nor damped", false, {}, {10.0f, 0.0f}},
      {"within the near distance: damped only", true, {3.0f, 0.0f}, {10.0f * d, 0.0f}},
      {"far: pulled then damped", true, {0.0f, 300.0f}, {10.0f * d, title::splitter_accel * d}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.player) Ship(c.player_at.x, c.player_at.y);
    auto* s = title::world_alloc<title::Splitter>(title::Point2{0.0f, 0.0f});
    s->velocity = {10.0f, 0.0f};
    s->update();
    EXPECT_FLOAT_EQ(s->velocity.x, c.expected.x);
    EXPECT_FLOAT_EQ(s->velocity.y, c.expected.y);
    // The rocking angle is the same in every row, so it does not depend on having a target.
    EXPECT_FLOAT_EQ(s->angle, static_cast<float>(std::sin(double{title::splitter_wobble_step})));
    title::objects_delete_all();
  }
}

TEST_F(SplitterTest, SplitterLeansTowardItsTargetOrStraightUp) {
  auto* s = title::world_alloc<title::Splitter>(title::Point2{0.0f, 0.0f});
  title::Mat4 m;
  ASSERT_TRUE(s->build_transform(m));
  // No target, angle 0: forward straight up z, so the shape lies flat at the position.
  EXPECT_NEAR(m.m[0], 1.0f, 1e-6f);
  EXPECT_NEAR(m.m[5], 1.0f, 1e-6f);
  Ship(100.0f, 0.0f);
  ASSERT_TRUE(s->build_transform(m));
  // Leaning toward +x: the shape's z axis tips toward the player.
  EXPECT_GT(m.m[8], 0.0f);
  // A target exactly on it still gives a finite frame.
  Ship(0.0f, 0.0f);
  // Clears the ship at x 100 as well, so the next one is the only target. The Splitter goes too,
  // which is why it is made again.
  title::objects_delete_all();
  Ship(0.0f, 0.0f);
  s = title::world_alloc<title::Splitter>(title::Point2{0.0f, 0.0f});
  ASSERT_TRUE(s->build_transform(m));
  // With the target exactly on the Splitter the direction has zero length, and normalising it
  // carelessly would spread NaN through the matrix.
  for (float e : m.m) EXPECT_TRUE(std::isfinite(e));
}

}  // namespace
}  // namespace prismora::test
