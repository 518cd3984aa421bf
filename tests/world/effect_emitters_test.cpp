/*
 * Checks how many particles the emitters make, how their velocities balance, which colours they
 * carry and when they must leave the random generator alone. The emitters write to the global
 * g_particle_pool and draw from game_rng, so the fixture installs an empty pool and a fixed seed
 * for each test, then restores the old pool.
 */
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "foundation/random.h"
#include "tests/world/world_test_support.h"
#include "world/effects.h"
#include "world/particle_pool.h"

namespace title {
namespace {

class EmittersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prismora::test::world::BuildWorldGlobalsOnce();
    saved_ = g_particle_pool;
    g_particle_pool = particle_pool_create(kParticleListCount, 1,
                                           &prismora::test::world::SharedTargets().targets);
    ASSERT_NE(g_particle_pool, nullptr);
    rng_seed(game_rng, 3);
  }
  void TearDown() override {
    particle_pool_delete(g_particle_pool);
    g_particle_pool = saved_;
  }
  static int32_t Live() { return particle_pool_live_count(g_particle_pool); }
  ParticlePool* saved_ = nullptr;
  const Vec4 origin_{10.0f, -20.0f, 0.0f, 1.0f};
  const Vec4 none_{0.0f, 0.0f, 0.0f, 0.0f};
};

TEST_F(EmittersTest, BurstsEmitWholeGroupsOfTwelve) {
  // The count is rounded down to a multiple of 12: 11 gives none, and 400 gives 33 * 12 = 396.
  const struct {
    int32_t count;
    int32_t particles;
  } cases[] = {{11, 0}, {12, 12}, {400, 396}};
  for (const auto& c : cases) {
    const int32_t before = Live();
    effect_emit_burst(origin_, c.count, none_, none_, 3.0f);
    EXPECT_EQ(Live() - before, c.particles) << c.count;
  }
}

TEST_F(EmittersTest, EveryGroupOfABurstSumsToZero) {
  effect_emit_burst(origin_, 48, none_, none_, 5.0f);
  const ParticleList& list = g_particle_pool->lists[0];
  ASSERT_EQ(list.count, 48);
  // The pool was empty, so group g lies at places 12g to 12g + 11. The sums are only near zero
  // because of float rounding.
  for (int g = 0; g < 4; ++g) {
    float sum[3] = {0, 0, 0};
    for (int i = 0; i < 12; ++i) {
      for (int c = 0; c < 3; ++c) sum[c] += list.particles[12 * g + i].velocity[c];
    }
    for (float s : sum) EXPECT_NEAR(s, 0.0f, 1e-5f) << "group " << g;
  }
}

TEST_F(EmittersTest, AFullPoolEmitsNothingAndDrawsNothing) {
  for (int i = 0; i < kParticleCapacity; ++i) particle_alloc(origin_, none_, none_);
  ASSERT_EQ(particle_pool_is_full(), 1);
  // Taken once the pool is full. An emitter that drew numbers before noticing this would shift
  // every later random result.
  const MtRandom before = game_rng;
  effect_emit_burst(origin_, 400, none_, none_, 3.0f);
  effect_emit_variant_a(origin_, 400, none_, none_, 3.0f);
  effect_emit_variant_b(origin_, 40, none_, none_, 3.0f);
  EXPECT_EQ(std::memcmp(&before, &game_rng, sizeof(MtRandom)), 0);
}

TEST_F(EmittersTest, ColourFieldWeightsSumToOneEvenOnALight) {
  Vec4 c{};
  effect_colour_cycle(c, {123.0f, -45.0f, 0.0f, 1.0f}, 0.25f);
  EXPECT_NEAR(c.w, 1.0f, 1e-6f);
  // Light 0 stands at (R cos base, R sin base + offset).
  const double base = static_cast<double>(effect_colour_phase);
  const Vec4 light{effect_light_radius.value * static_cast<float>(std::cos(base)),
                   effect_light_radius.value * static_cast<float>(std::sin(base)) +
                       effect_light_offset.value,
                   0.0f, 1.0f};
  effect_colour_cycle(c, light, 0.0f);
  EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z));
  EXPECT_NEAR(c.w, 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(c.x, effect_palette_red[0]);
}

TEST_F(EmittersTest, AnUnrotatedTransformIsTheIdentity) {
  Mat4 m;
  mat4_from_transform(m, {{1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 1}});
  // Elements 0, 5, 10 and 15 are the diagonal.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
}

TEST_F(EmittersTest, ASprayEmitsItsCountInTheCallersColours) {
  // 25 is no multiple of 12, so rounding to groups would show as 24. Both colours are the same, so
  // any particle can be checked.
  effect_emit_variant_b(origin_, 25, {1, 0, 0, 1}, {1, 0, 0, 1}, 4.0f);
  ASSERT_EQ(Live(), 25);
  const Particle& p = g_particle_pool->lists[0].particles[7];
  EXPECT_EQ(p.colour[0], 1.0f);
  EXPECT_EQ(p.colour[1], 0.0f);
  EXPECT_LE(p.speed, 4.0f + 1e-4f);
}

}  // namespace
}  // namespace title
