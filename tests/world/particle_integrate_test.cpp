/*
 * Moves single particles through particle_update_and_emit_vertices and checks both the new state
 * and the four line and four sprite vertices written for each. SetUp builds the shared world
 * globals and empties the influence table; a test then adds the pull or pulse it needs and calls
 * Step. Step returns the moved particle and leaves its vertices in line_ and sprite_ until the
 * next call.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "foundation/frame_clock.h"
#include "tests/world/world_test_support.h"
#include "world/arena.h"
#include "world/particle_integrate.h"

namespace title {
namespace {

class ParticleIntegrateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prismora::test::world::BuildWorldGlobalsOnce();
    influences_ = {};
  }
  Particle Step(Particle p) {
    // The same particle is both source and destination, so this also exercises updating in place.
    // The caller's copy is untouched.
    particle_update_and_emit_vertices(influences_, p, p, line_, sprite_);
    return p;
  }
  static Particle At(float x, float y, float z, float vx, float vy, float vz) {
    return {{x, y, z}, {vx, vy, vz}, {1.0f, 0.5f, 0.25f}, 1.0f, 1.0f};
  }
  ParticleInfluenceTable influences_{};
  LineVertex line_[4]{};
  SpriteVertex sprite_[4]{};
};

TEST_F(ParticleIntegrateTest, ACrossingIsMirroredByItsOvershootAndScalesTheVelocity) {
  const float A = arena_extent_x;
  // The particle starts on the wall. Damping comes first, so it would reach A + vx and is mirrored
  // to A - vx. The crossing axis takes the bounce factor and y takes the keep factor.
  const Particle out = Step(At(A, 0.0f, 0.0f, 4.0f, 2.0f, 1.0f));
  const float vx = 4.0f * particle_damping;
  EXPECT_FLOAT_EQ(out.position[0], A - vx);
  EXPECT_FLOAT_EQ(out.velocity[0], static_cast<float>(vx * particle_bounce_factor));
  EXPECT_FLOAT_EQ(out.velocity[1],
                  static_cast<float>(2.0f * particle_damping * particle_keep_factor));
  EXPECT_FLOAT_EQ(out.velocity[2], 1.0f * particle_damping);  // no wall in z

  const Particle inside = Step(At(0.0f, 0.0f, 0.0f, 4.0f, 2.0f, 0.0f));
  EXPECT_FLOAT_EQ(inside.velocity[1], 2.0f * particle_damping);
}

TEST_F(ParticleIntegrateTest, PullsActFromOneUnitOutward) {
  struct Case {
    const char* what;
    float distance;
    bool pulled;
  };
  const Case cases[] = {{"exactly one unit", 1.0f, true}, {"just inside one unit", 0.99f, false}};
  for (const Case& c : cases) {
    influences_ = {};
    influences_.pull_count = 1;
    // The particle is at the origin, so this x is the whole distance. The limit is inclusive: 1.0
    // pulls and 0.99 does not.
    influences_.pull_points[0][0] = c.distance;
    const Particle p = Step(At(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(p.velocity[0] != 0.0f || p.velocity[1] != 0.0f, c.pulled) << c.what;
  }
}

TEST_F(ParticleIntegrateTest, AZeroStrengthPulseStillPushesAlongZ) {
  influences_.pulse_count = 1;
  influences_.pulse_strengths[0] = 0.0f;
  // The pulse is at (3, 0, 4). With zero strength the x offset of 3 has no effect, yet the
  // particle is still pushed to negative z, away from the pulse.
  influences_.pulse_points[0][0] = 3.0f;
  influences_.pulse_points[0][2] = 4.0f;
  const Particle p = Step(At(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f));
  EXPECT_EQ(p.velocity[0], 0.0f);
  EXPECT_EQ(p.velocity[1], 0.0f);
  EXPECT_LT(p.velocity[2], 0.0f);
}

TEST_F(ParticleIntegrateTest, LifeZeroOnEntryIsDeadAfterTheFrame) {
  Particle p = At(0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
  p.life = 0.0f;
  p = Step(p);
  // Life drops by one frame_time, and the sign bit is what marks a particle dead. Zero has that
  // bit clear, so the particle is still updated for this frame.
  EXPECT_FLOAT_EQ(p.life, -frame_time);
  EXPECT_TRUE(std::signbit(p.life));
  EXPECT_EQ(line_[2].r, 0.0f);  // no glow
}

TEST_F(ParticleIntegrateTest, ARestingParticleWritesAFiniteQuad) {
  // With zero velocity the line has no direction, and dividing by its length would give NaN.
  const Particle p = Step(At(5.0f, 5.0f, 2.0f, 0.0f, 0.0f, 0.0f));
  for (const LineVertex& v : line_) {
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
  }
  EXPECT_EQ(line_[0].z, 2.0f);
  EXPECT_EQ(p.position[0], 5.0f);
  for (const SpriteVertex& v : sprite_) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
}

TEST_F(ParticleIntegrateTest, TheHeadUsesTheNewZAndTheTailTheOld) {
  Step(At(0.0f, 0.0f, 1.0f, 2.0f, 0.0f, 3.0f));
  EXPECT_EQ(line_[0].z, 1.0f);
  EXPECT_EQ(line_[1].z, 1.0f);
  // Vertices 0 and 1 keep the old z of 1, while vertex 2 has moved on by the damped velocity.
  EXPECT_FLOAT_EQ(line_[2].z, 1.0f + 3.0f * particle_damping);
  EXPECT_EQ(line_[0].w, particle_line_edge);
  EXPECT_EQ(line_[1].w, 1.0f);
  EXPECT_EQ(line_[3].a, 1.0f);
}

}  // namespace
}  // namespace title
