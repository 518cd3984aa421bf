/*
 * Pins down the exact numbers the random helpers give and how many words each one takes from its
 * generator, since one extra draw would shift every later result. MtRandom is held against
 * std::mt19937, and the helpers against the words of a copied generator. The helpers without a
 * generator argument use shared state instead: game_rng for the axis directions and lcg_seed for
 * the second ball sampler. The last test covers the row-vector matrix transform.
 */
#include "foundation/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace title {
namespace {

TEST(MtRandom, SeededWith5489GivesTheReferenceSequence) {
  MtRandom g{};
  rng_seed(g, 5489);
  const uint32_t first[] = {3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u,
                            4161255391u, 3922919429u, 949333985u,  2715962298u, 1323567403u};
  for (uint32_t expected : first) EXPECT_EQ(rng_next_u32(g), expected);

  // The standard library's engine is the reference for the rest, across many regenerations.
  MtRandom h{};
  rng_seed(h, 5489);
  std::mt19937 reference(5489);
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(rng_next_u32(h), reference()) << "draw " << i + 1;
}

TEST(MtRandom, RegeneratesOnDraws1_625_1249) {
  MtRandom g{};
  rng_seed(g, 42);
  // Seeding leaves the index at the end of the 624 words, which marks them as used up, so the very
  // first draw regenerates.
  EXPECT_EQ(g.index, 624);
  std::vector<int> regenerated_at;
  for (int draw = 1; draw <= 1300; ++draw) {
    const int before = g.index;
    rng_next_u32(g);
    if (before >= 624) {
      // The draw that regenerates also hands out word 0, hence 1 and not 0. The next regenerations
      // follow 624 draws apart, at 1 + 624 = 625 and 625 + 624 = 1249.
      EXPECT_EQ(g.index, 1);
      regenerated_at.push_back(draw);
    }
  }
  EXPECT_EQ(regenerated_at, (std::vector<int>{1, 625, 1249}));
}

TEST(MtRandom, ClearedButUnseededGeneratorYieldsZeros) {
  static MtRandom g;  // zero-filled static storage, as the game's generator before seeding
  rng_clear_index(g);
  // A state of zeros regenerates to zeros, and tempering a zero word gives zero. 700 draws go past
  // the 624 words, so at least one regeneration is included.
  for (int i = 0; i < 700; ++i) ASSERT_EQ(rng_next_u32(g), 0u);
}

// What each helper must consume and fill, checked against the words a twin generator yields.
struct HelperCase {
  const char* what;
  // How far game_rng.index must advance during one call.
  int draws;
  // Runs the helper on g; returns the components it produced.
  std::function<std::vector<float>(MtRandom& g)> run;
  // The components expected from the next words w[0], w[1], ... of the same generator.
  std::function<std::vector<float>(const std::vector<uint32_t>& w)> expect;
};

// The largest words round up to 2^32 as floats, so the result can be exactly 1.
float Unit(uint32_t w) { return static_cast<float>(w) * 0x1p-32f; }
// Maps word 0 to -1, 0x80000000 to 0, and the largest words, which round to 2^32, to 1.
float Signed(uint32_t w) { return std::fma(static_cast<float>(w), 0x1p-31f, -1.0f); }

TEST(RandomHelpers, DrawsConsumedAndComponentOrder) {
  // The first case compares words mod 1000, because a float holds whole numbers exactly only up to
  // 2^24 and two different large words could look equal.
  const std::vector<HelperCase> cases = {
      {"rng_next_u32: one word", 1,
       [](MtRandom& g) { return std::vector<float>{static_cast<float>(rng_next_u32(g) % 1000)}; },
       [](const auto& w) { return std::vector<float>{static_cast<float>(w[0] % 1000)}; }},
      {"rng_float: one draw, unit variate times s", 1,
       [](MtRandom& g) { return std::vector<float>{rng_float(g, 3.0f)}; },
       [](const auto& w) { return std::vector<float>{Unit(w[0]) * 3.0f}; }},
      {"rng_float_signed: one draw, fused", 1,
       [](MtRandom& g) { return std::vector<float>{rng_float_signed(g, 2.0f)}; },
       [](const auto& w) { return std::vector<float>{Signed(w[0]) * 2.0f}; }},
      {"cube: 3 draws, z first, then y, then x; w = 0", 3,
       [](MtRandom& g) {
         Vec4 v;
         rng_vec3_in_cube(v, g, 5.0f);
         return std::vector<float>{v.x, v.y, v.z, v.w};
       },
       [](const auto& w) {
         // w[2] belongs to x because z takes the first word and y the second; a change in that
         // order would alter each vector drawn from a given seed.
         return std::vector<float>{Signed(w[2]) * 5.0f, Signed(w[1]) * 5.0f, Signed(w[0]) * 5.0f,
                                   0.0f};
       }},
      {"square: 2 draws, y first, then x", 2,
       [](MtRandom& g) {
         Point2 p;
         rng_point_in_square(p, g, 4.0f);
         return std::vector<float>{p.x, p.y};
       },
       [](const auto& w) { return std::vector<float>{Signed(w[1]) * 4.0f, Signed(w[0]) * 4.0f}; }},
      {"int range: one draw, lo + word mod (hi - lo)", 1,
       [](MtRandom& g) { return std::vector<float>{float(rng_int_range(g, 1000, 1500))}; },
       [](const auto& w) { return std::vector<float>{float(1000 + w[0] % 500)}; }},
      {"int range, empty: one draw, gives lo", 1,
       [](MtRandom& g) { return std::vector<float>{float(rng_int_range(g, 7, 7))}; },
       [](const auto&) { return std::vector<float>{7.0f}; }},
      {"axis: one draw from the game generator, word mod 6, w = argument", 1,
       [](MtRandom& g) {
         Vec4 v;
         // Takes no generator and draws from game_rng, which is why the loop below runs every case
         // on game_rng.
         rng_axis_direction(v, 0.5f);
         (void)g;
         return std::vector<float>{v.x, v.y, v.z, v.w};
       },
       [](const auto& w) {
         const uint32_t k = w[0] % 6;
         return std::vector<float>{axis_table_x[k], axis_table_y[k], axis_table_z[k], 0.5f};
       }},
  };

  for (const HelperCase& c : cases) {
    SCOPED_TRACE(c.what);
    rng_seed(game_rng, 1234);
    rng_next_u32(game_rng);  // past the regeneration, so index counts draws
    // The copy has the same state, so it later yields the very words the helper is about to
    // consume.
    MtRandom twin = game_rng;
    const int before = game_rng.index;
    const std::vector<float> got = c.run(game_rng);
    // A plain difference is enough: the index stands at 1 here and no case draws more than 3
    // words, far from the wrap at 624.
    EXPECT_EQ(game_rng.index - before, c.draws);
    std::vector<uint32_t> words;
    for (int i = 0; i < c.draws; ++i) words.push_back(rng_next_u32(twin));
    EXPECT_EQ(got, c.expect(words));
  }
}

TEST(RandomHelpers, AxisDirectionsAreTheSixUnitAxes) {
  for (int k = 0; k < 6; ++k) {
    const float len = std::fabs(axis_table_x[k]) + std::fabs(axis_table_y[k]) +
                      std::fabs(axis_table_z[k]);
    EXPECT_EQ(len, 1.0f) << k;
  }
}

// A try draws three words for a point in the cube and is repeated until the point falls inside the
// ball, so the number of draws varies but stays a multiple of 3.
TEST(RandomHelpers, SphereDrawsWholeCubeTriesAndStaysInsideTheBall) {
  MtRandom g{};
  rng_seed(g, 99);
  rng_next_u32(g);
  for (int i = 0; i < 200; ++i) {
    const int before = g.index;
    Vec4 v;
    rng_vec3_in_sphere(v, g, 3.0f);
    int used = g.index - before;
    // The index went back to the start during the call. From 622, three draws give 623, 624 and,
    // after regenerating, 1: 1 - 622 + 624 = 3.
    if (used < 0) used += 624;
    EXPECT_EQ(used % 3, 0);
    // The squared length is held against the squared radius, with a little room for rounding.
    EXPECT_LE(v.x * v.x + v.y * v.y + v.z * v.z, 9.0f * 1.0001f);
    EXPECT_EQ(v.w, 0.0f);
  }
}

TEST(RandomHelpers, IntRangeStaysInsideOverAMillionDraws) {
  MtRandom g{};
  rng_seed(g, 20261213);
  // Both start outside the possible results, so the first draw replaces them.
  int lowest = 1500;
  int highest = 999;
  for (int i = 0; i < 1000000; ++i) {
    const int32_t v = rng_int_range(g, 1000, 1500);
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
  }
  EXPECT_EQ(lowest, 1000);
  // The upper bound is exclusive: the remainder mod 500 is at most 499. With a million draws over
  // 500 values, about 2000 fall on each, so both ends turn up.
  EXPECT_EQ(highest, 1499);
}

TEST(RandomHelpers, LcgBallStepsTheSequenceThreeAtATime) {
  lcg_seed = 1;
  for (int i = 0; i < 100; ++i) {
    const uint32_t seed_before = lcg_seed;
    Vec4 v;
    lcg_vec3_in_sphere(v, 2.0f);
    EXPECT_LE(v.x * v.x + v.y * v.y + v.z * v.z, 4.0f * 1.0001f);
    EXPECT_EQ(v.w, 0.0f);
    // Walk the sequence from the old state: the new state lies a whole number of tries away.
    uint32_t s = seed_before;
    int steps = 0;
    while (s != lcg_seed && steps < 3000) {
      // Unsigned arithmetic wraps at 2^32, which is the modulus of the sequence.
      s = s * 214013u + 2531011u;
      ++steps;
    }
    EXPECT_EQ(steps % 3, 0);
    EXPECT_GT(steps, 0);
  }
}

TEST(VectorHelpers, TransformIsRowVectorTimesMatrixAndAllowsAliasing) {
  Mat4 identity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  Vec4 v{1.5f, -2.0f, 3.0f, 1.0f};
  // Output and input are the same vector, so all four components must be read before the first is
  // written.
  vec4_transform_mat4(v, v, identity);
  EXPECT_EQ(v.x, 1.5f);
  EXPECT_EQ(v.y, -2.0f);
  EXPECT_EQ(v.z, 3.0f);
  EXPECT_EQ(v.w, 1.0f);

  // Translation sits in the last row for row vectors; a 90-degree turn about z in the top rows.
  Mat4 m{{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1}};
  Vec4 p{1.0f, 2.0f, 3.0f, 1.0f};
  vec4_transform_mat4(p, p, m);
  // x = 2 x -1 + 10 = 8 and y = 1 x 1 + 20 = 21. If x were overwritten before y was worked out, y
  // would be 8 + 20 = 28.
  EXPECT_EQ(p.x, -2.0f + 10.0f);
  EXPECT_EQ(p.y, 1.0f + 20.0f);
  EXPECT_EQ(p.z, 3.0f + 30.0f);
  EXPECT_EQ(p.w, 1.0f);
}

}  // namespace
}  // namespace title
