// The Chaser: a pull that grows only while it has a target, damping only then, a size pulse whose
// factors sum to 2, one random word per construction, and a shape that faces its target.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "objects/enemies/chaser.h"
#include "objects/entity_shape.h"
#include "objects/object_update.h"
#include "foundation/mat4.h"
#include "tests/game/entity_fixtures.h"

namespace {

using namespace title;
using prismora::test::EntityWorld;

class ChaserTest : public EntityWorld {
 protected:
  static Chaser* Active(Point2 at) {
    auto* c = world_alloc<Chaser>(at);
    c->flags &= ~static_cast<uint32_t>(kFlagAppearing);
    return c;
  }
};

TEST_F(ChaserTest, ConstructionTakesOneRandomWordAndStartsAppearingAndCounted) {
  MtRandom expected = game_rng;
  const uint32_t word = rng_next_u32(expected);
  auto* c = world_alloc<Chaser>(Point2{0, 0});
  EXPECT_EQ(std::memcmp(&expected, &game_rng, sizeof expected), 0);
  EXPECT_EQ(c->pulse_phase, static_cast<float>(word) * random_word_scale);
  EXPECT_EQ(c->flags & (kFlagHarmful | kFlagAppearing | kFlagCounted),
            kFlagHarmful | kFlagAppearing | kFlagCounted);
  EXPECT_EQ(active_enemy_count, 1);
  EXPECT_EQ(c->pull, chaser_pull_start);
  EXPECT_EQ(c->outline_count, 8);
}

TEST_F(ChaserTest, PullGrowsEachTargetedUpdateAndDampingAppliesOnlyWithATarget) {
  Chaser* c = Active({0, 0});
  c->velocity = {50, 0};
  const int kUpdates = 25;
  for (int i = 0; i < kUpdates; ++i) c->update();
  EXPECT_EQ(c->pull, chaser_pull_start);
  EXPECT_EQ(c->velocity.x, 50.0f);  // coasting, undamped

  MakePlayer({0, 300});
  for (int i = 0; i < kUpdates; ++i) c->update();
  float expected = chaser_pull_start;
  for (int i = 0; i < kUpdates; ++i) expected += chaser_pull_growth;
  EXPECT_EQ(c->pull, expected);
  EXPECT_LT(c->velocity.x, 50.0f * 0.5f);  // damped toward zero across
  EXPECT_GT(c->velocity.y, 0.0f);          // pulled toward the player
}

TEST_F(ChaserTest, InsideTheNearDistanceItIsDampedButNotPulled) {
  Chaser* c = Active({0, 0});
  MakePlayer({chaser_near_distance, 0});  // exactly at the distance: not beyond it
  c->velocity = {0, 10};
  c->update();
  EXPECT_EQ(c->velocity.x, 0.0f);
  EXPECT_FLOAT_EQ(c->velocity.y, 10.0f * chaser_damping);
  EXPECT_EQ(c->pull, chaser_pull_start + chaser_pull_growth);
}

TEST_F(ChaserTest, SizeFactorsSwingOppositeAndSumToTwo) {
  Chaser* c = Active({0, 0});
  for (int i = 0; i < 40; ++i) {
    c->update();
    EXPECT_FLOAT_EQ(c->size.x + c->size.y, 2.0f);
    EXPECT_FLOAT_EQ(c->size.x, 1.0f + std::cos(c->pulse_phase) * pulse_amplitude);
  }
}

TEST_F(ChaserTest, ShapeFacesTheTargetAndStaysFiniteAtRestWithoutOne) {
  Chaser* c = Active({100, 100});
  Mat4 m;
  entity_shape_transform(m, *c);
  EXPECT_TRUE(mat4_is_finite(m));
  EXPECT_FLOAT_EQ(m.m[12], 100.0f);
  EXPECT_FLOAT_EQ(m.m[13], 100.0f);

  MakePlayer({400, 100});
  entity_shape_transform(m, *c);
  EXPECT_TRUE(mat4_is_finite(m));
  // The shape's z axis (row 2, scaled by 1) leans toward +x, where the player is.
  EXPECT_GT(m.m[8], 0.0f);
  EXPECT_NEAR(m.m[9], 0.0f, 1e-5f);
}

TEST_F(ChaserTest, WallBounceReflectsTheVelocity) {
  Chaser* c = Active({0, 0});
  c->velocity = {30, 40};
  c->wall_contact({-1, 0});
  EXPECT_EQ(c->velocity.x, -30.0f);
  EXPECT_EQ(c->velocity.y, 40.0f);
}

TEST_F(ChaserTest, AppearsForASecondThenChases) {
  auto* c = world_alloc<Chaser>(Point2{0, 0});
  MakePlayer({0, 200});
  int frames = 0;
  while ((c->flags & kFlagAppearing) != 0 && frames < 1000) {
    object_update(*c);
    ++frames;
  }
  EXPECT_NEAR(frames, 60, 1);  // a second of frames, give or take the rounding of the sum
  EXPECT_GT(c->velocity.y, 0.0f);  // the last appear frame already chased
  EXPECT_EQ(c->pull, chaser_pull_start + chaser_pull_growth);
}

}  // namespace
