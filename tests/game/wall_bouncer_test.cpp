// The WallBouncer: one random word picks one of four equally likely headings, a wall reflects
// the heading with the velocity, the thrust settles at its steady speed, and the spiked outline
// is built once for all.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "objects/enemies/wall_bouncer.h"
#include "tests/game/attractor_fixtures.h"

namespace prismora::test {
namespace {

using title::Point2;
using title::WallBouncer;

class WallBouncerTest : public WaveWorld {
 protected:
  void SetUp() override {
    WaveWorld::SetUp();
    // The thrust is a tunable, so it is pinned to the 15 that the steady-speed test uses in its
    // formula.
    title::wall_bouncer_thrust.value = 15.0f;
  }
  static WallBouncer* Moving(Point2 at) {
    auto* w = static_cast<WallBouncer*>(title::wall_bouncer_construct(at));
    // Clearing the flag lets `update` apply the thrust from the first call.
    w->flags &= ~static_cast<uint32_t>(title::kFlagAppearing);
    return w;
  }
};

TEST_F(WallBouncerTest, OneWordsLowBitsPickOneOfFourEquallyLikelyHeadings) {
  std::map<std::pair<int, int>, int> headings;
  for (uint32_t seed = 1; seed <= 4000; ++seed) {
    title::rng_seed(title::game_rng, seed);
    // The copy predicts what the constructor will draw. If both generators give the same next word
    // afterwards, the constructor took exactly one.
    title::MtRandom after = title::game_rng;
    const uint32_t k = title::rng_next_u32(after) & 3u;
    WallBouncer* w = Moving({0.0f, 0.0f});
    ASSERT_EQ(title::rng_next_u32(title::game_rng), title::rng_next_u32(after)) << "one word";
    // The low two bits give k from 0 to 3, and the angle is the base plus k equal steps.
    const float a = static_cast<float>(k) * title::wall_bouncer_heading_step +
                    title::wall_bouncer_heading_base;
    ASSERT_NEAR(w->heading.x, std::cos(a), 1e-5f);
    ASSERT_NEAR(w->heading.y, std::sin(a), 1e-5f);
    // The signs of the two components name a quadrant, so four keys mean one heading in each
    // quadrant.
    ++headings[{w->heading.x > 0.0f ? 1 : -1, w->heading.y > 0.0f ? 1 : -1}];
    title::objects_delete_all();
  }
  ASSERT_EQ(headings.size(), 4u);
  // 4000 seeds over four headings give 1000 each on average. The seeds are fixed, so the counts
  // are the same on every run and the tolerance cannot fail by chance.
  for (const auto& [heading, count] : headings) EXPECT_NEAR(count, 1000, 120);
}

TEST_F(WallBouncerTest, AWallReflectsTheHeadingWithTheVelocity) {
  struct Case {
    const char* what;
    Point2 heading, normal, expected;
  };
  const float s = std::sqrt(0.5f);
  // A reflection is h - 2(h·n)n. For (-s, s) against (1, 0) the dot product is -s, so x becomes -s
  // + 2s = s and y stays. A grazing heading has a dot product of 0 and is unchanged.
  const Case cases[] = {
      {"head on: reversed", {-1.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.0f}},
      {"diagonal: the normal component flips", {-s, s}, {1.0f, 0.0f}, {s, s}},
      {"grazing: unchanged", {0.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WallBouncer* w = Moving({0.0f, 0.0f});
    w->heading = c.heading;
    // The velocity starts along the heading and must end along it at the same 50, so the wall
    // takes no speed away. If only the velocity were reflected, the thrust would push back into
    // the wall.
    w->velocity = {c.heading.x * 50.0f, c.heading.y * 50.0f};
    w->wall_contact(c.normal);
    EXPECT_FLOAT_EQ(w->heading.x, c.expected.x);
    EXPECT_FLOAT_EQ(w->heading.y, c.expected.y);
    EXPECT_FLOAT_EQ(w->velocity.x, c.expected.x * 50.0f);
    EXPECT_FLOAT_EQ(w->velocity.y, c.expected.y * 50.0f);
  }
}

TEST_F(WallBouncerTest, TheThrustSettlesAtItsSteadySpeed) {
  WallBouncer* w = Moving({0.0f, 0.0f});
  w->heading = {1.0f, 0.0f};
  for (int u = 0; u < 300; ++u) w->update();
  const float d = title::wall_bouncer_damping;
  // Each update adds the thrust and then damps: v = (v + 15)d, which settles at 15d / (1 - d).
  // With d = 0.5 that would be 15.
  EXPECT_NEAR(w->velocity.x, 15.0f * d / (1.0f - d), 1e-3f);
  EXPECT_EQ(w->velocity.y, 0.0f);
}

TEST_F(WallBouncerTest, TheOutlineIsBuiltByTheFirstAndSharedUnchanged) {
  Moving({0.0f, 0.0f});
  ASSERT_EQ(title::wall_bouncer_outline_built, 1);
  // Segment k runs from vertex k to k + 1; every fourth vertex is a spike.
  const Point2 v0 = title::wall_bouncer_outline[0];
  const Point2 v1 = title::wall_bouncer_outline[1];
  EXPECT_FLOAT_EQ(std::hypot(v0.x, v0.y), title::wall_bouncer_spike_radius);
  EXPECT_FLOAT_EQ(std::hypot(v1.x, v1.y), title::wall_bouncer_radius);
  // Points are stored in pairs, segment k using elements 2k and 2k + 1. Element 2 therefore
  // repeats element 1, and element 63, the end of segment 31, returns to element 0.
  EXPECT_EQ(title::wall_bouncer_outline[2].x, v1.x);
  EXPECT_EQ(title::wall_bouncer_outline[63].x, v0.x) << "the ring closes";

  title::wall_bouncer_outline[5] = {123.0f, 0.0f};  // a rebuild would overwrite it
  WallBouncer* second = Moving({50.0f, 0.0f});
  EXPECT_EQ(title::wall_bouncer_outline[5].x, 123.0f);
  // The pointers are compared, not the points: each WallBouncer refers to the one shared array and
  // must not change it.
  EXPECT_EQ(second->outline, title::wall_bouncer_outline);
  EXPECT_EQ(second->outline_count, title::kWallBouncerOutlinePoints);
  // Element 5 still holds the altered point, and clearing the flag makes the next construction
  // replace it.
  title::wall_bouncer_outline_built = 0;  // the next test builds it afresh
}

}  // namespace
}  // namespace prismora::test
