// Geometry: the listener-relative angles and distance (one handedness at set-up and after a
// frame moves), the change tolerance, the closest point of a segment and the projected ratio.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "audio/nodes/node_classes.h"
#include "audio/nodes/node_constants.h"
#include "tests/audio_nodes/node_fixture.h"

namespace title {
namespace {

using prismora::test::ImageBuilder;
using prismora::test::NodeFixture;

// Builds small graphs whose first ops are vector sources, moves those sources and reads the
// geometry op they feed. Listener sets up the listener-relative op with constant or driven inputs;
// the segment and ratio tests describe their own graphs. In the driven tests the order is Move,
// then Render, then read, and ops are addressed by the order in which they were added, so
// inserting one shifts the indexes used by Move and read. A vector input is four words, a source
// index and three floats, where kNoIndex leaves the floats as the constant value.
std::vector<uint32_t> VectorInput(uint32_t source, float x, float y, float z) {
  return {source, ImageBuilder::f(x), ImageBuilder::f(y), ImageBuilder::f(z)};
}

const std::vector<uint32_t> kUnread = {0, 0, 0, 0};

class Geometry : public NodeFixture {
 protected:
  // Op 0 drives the offset point, op 1 the listener's origin; both frames start as identity.
  bool Listener(float bias, float offset_x, float offset_y, float offset_z, bool driven) {
    // The two sources are added even when nothing is driven, so the listener op is op 2 in both
    // forms and the tests can read it at a fixed index.
    const uint32_t offset_source = driven ? 0 : kNoIndex;
    const uint32_t origin_source = driven ? 1 : kNoIndex;
    ImageBuilder b("g");
    Source(b, "offset").named(SourceOpcode(), "origin", {0, 0, 0});
    // The order of the words is the op's parameter layout: the bias, the offset vectors, then two
    // frames, each an origin, a +z axis, a +y axis and four zero words.
    b.named(21, "ear",
            Cat({K(bias), VectorInput(offset_source, offset_x, offset_y, offset_z),
                 VectorInput(kNoIndex, 0, 0, 1), kUnread, VectorInput(kNoIndex, 0, 0, 0),
                 VectorInput(kNoIndex, 0, 0, 1), VectorInput(kNoIndex, 0, 1, 0), kUnread,
                 VectorInput(origin_source, 0, 0, 0), VectorInput(kNoIndex, 0, 0, 1),
                 VectorInput(kNoIndex, 0, 1, 0), kUnread}));
    // The undriven form is only created, so a read shows what set-up computed. The driven form is
    // prepared, and the test must call Begin before it renders.
    return driven ? Prepare(b) != nullptr : Create(b) != nullptr;
  }
  void Move(uint32_t op, float x, float y, float z) {
    const float v[4] = {x, y, z, 0};
    std::memcpy(source(op)->vector, v, sizeof v);
  }
};

// Angles are in half turns: 0.5 is 90 degrees and 1 is directly behind. The expected values match
// atan2(x, z) / pi for azimuth and atan2(y, z) / pi for elevation, which is why a source on -z has
// an elevation of 1 as well, and one on +y has an azimuth of 0.
struct Placement {
  const char* what;
  float x, y, z;
  float azimuth, elevation;
};

const Placement kPlacements[] = {
    {"on +x: to the right", 2, 0, 0, 0.5f, 0.0f},
    {"on -x: to the left", -2, 0, 0, -0.5f, 0.0f},
    {"on +z: ahead", 0, 0, 2, 0.0f, 0.0f},
    {"on -z: behind", 0, 0, -2, 1.0f, 1.0f},
    {"on +y: above", 0, 2, 0, 0.0f, 0.5f},
};

TEST_F(Geometry, SetUpPlacesASourceAroundAnIdentityListener) {
  for (const Placement& p : kPlacements) {
    ASSERT_TRUE(Listener(0.0f, p.x, p.y, p.z, false)) << p.what;
    // No Begin or Render comes before these reads, so the angles must already be right when the
    // graph is created.
    EXPECT_NEAR(read(2, 0), p.azimuth, 1e-6f) << p.what;
    EXPECT_NEAR(read(2, 1), p.elevation, 1e-6f) << p.what;
    EXPECT_NEAR(read(2, 2), 2.0f, 1e-5f) << p.what;
    EXPECT_FLOAT_EQ(read(2, 3), 0.0f) << p.what;
    Reset();
  }
}

TEST_F(Geometry, TheSidesStayAfterTheListenerFrameMoves) {
  ASSERT_TRUE(Listener(0.0f, 0, 0, 0, true));
  Begin();
  for (const Placement& p : kPlacements) {
    Move(0, p.x, p.y, p.z);
    Move(1, 0, 0, 0);
    Render();
    EXPECT_NEAR(read(2, 0), p.azimuth, 1e-6f) << p.what;
    EXPECT_NEAR(read(2, 1), p.elevation, 1e-6f) << p.what;
  }
  // The listener steps back by 2: a source on +x is now ahead-right, still on the right.
  Move(0, 2, 0, 0);
  Move(1, 0, 0, -2);
  Render();
  // Relative to the listener the source is at (2, 0, 2): 45 degrees to the right, or 0.25 half
  // turns, at a distance of sqrt(4 + 4).
  EXPECT_NEAR(read(2, 0), 0.25f, 1e-6f);
  EXPECT_NEAR(read(2, 2), std::sqrt(8.0f), 1e-5f);
}

TEST_F(Geometry, DistanceLosesHalfTheBiasAndStopsAtZero) {
  ASSERT_TRUE(Listener(1.0f, 0, 0, 0, true));
  Begin();
  struct Case {
    float x;
    float distance;
  };
  // With a bias of 1 the distance is max(0, |x| - 0.5): 3 gives 2.5, 0.3 would give -0.2 and is
  // held at 0, and 0.5 lands exactly on 0.
  for (const Case& c : {Case{3.0f, 2.5f}, Case{0.3f, 0.0f}, Case{0.5f, 0.0f}}) {
    Move(0, c.x, 0, 0);
    Render();
    EXPECT_NEAR(read(2, 2), c.distance, 1e-6f) << c.x;
  }
}

TEST_F(Geometry, JitterBelowTheToleranceChangesNothing) {
  ASSERT_TRUE(Listener(0.0f, 0, 0, 0, true));
  Begin();
  Move(0, 1, 0, 1);
  Render();
  const auto* s = reinterpret_cast<const ListenerRelativeState*>(graph_->op(2)->inline_record(instance_));
  ListenerRelativeState before;
  // s points into the live instance, so the state has to be copied before the next render.
  // Comparing bytes rather than outputs shows that the op skipped its work, not just that it
  // reached a similar answer.
  std::memcpy(&before, s, sizeof before);
  Move(0, 1.00005f, 0, 0.99995f);
  Move(1, 0.00005f, -0.00005f, 0);
  Render();
  EXPECT_EQ(std::memcmp(&before, s, sizeof before), 0) << "every state byte as before";
  // A step of 0.001 is above the tolerance, where the 0.00005 steps were below it, so this time
  // the state must change.
  Move(0, 1.001f, 0, 1);
  Render();
  EXPECT_NE(std::memcmp(&before, s, sizeof before), 0);
}

TEST_F(Geometry, ClosestPointOfASegment) {
  ImageBuilder b("g");
  Source(b, "a").named(SourceOpcode(), "b", {0, 0, 0}).named(SourceOpcode(), "c", {0, 0, 0});
  b.named(171, "near", {0, 1, 2});
  ASSERT_NE(Start(b), nullptr);
  struct Case {
    const char* what;
    float a[3], b[3], c[3];
    float expected[3];
  };
  const Case cases[] = {
      {"before A", {0, 0, 0}, {4, 0, 0}, {-2, 1, 0}, {0, 0, 0}},
      {"beyond B", {0, 0, 0}, {4, 0, 0}, {6, 1, 0}, {4, 0, 0}},
      {"beside the segment", {0, 0, 0}, {4, 0, 0}, {1, 3, 0}, {1, 0, 0}},
      {"on the segment", {1, 1, 1}, {3, 3, 3}, {2, 2, 2}, {2, 2, 2}},
      {"A = B", {1, 1, 1}, {1, 1, 1}, {5, 0, 0}, {1, 1, 1}},
  };
  // The position along AB is limited to 0 to 1. For C = (1, 3, 0) it is 4 / 16 = 0.25, giving (1,
  // 0, 0); for C = (-2, 1, 0) it is -0.5, held at 0, which is A. With A = B the division would be
  // 0 / 0, and the answer must still be A.
  for (const Case& c : cases) {
    Move(0, c.a[0], c.a[1], c.a[2]);
    Move(1, c.b[0], c.b[1], c.b[2]);
    Move(2, c.c[0], c.c[1], c.c[2]);
    Render();
    for (uint32_t i = 0; i < 3; ++i) EXPECT_NEAR(read(3, i + 1), c.expected[i], 1e-5f) << c.what;
    const float length = std::sqrt(c.expected[0] * c.expected[0] + c.expected[1] * c.expected[1] +
                                   c.expected[2] * c.expected[2]);
    // Output 0 is the length of the closest point as a vector from the origin, not its distance to
    // C; outputs 1 to 3 are its coordinates.
    EXPECT_NEAR(read(3, 0), length, 1e-5f) << c.what;
  }
}

TEST_F(Geometry, ProjectedRatioOfApproachAndRecession) {
  // A - B the relative velocity, C - D the line; s = 340.
  ImageBuilder b("g");
  Source(b, "a").named(SourceOpcode(), "b", {0, 0, 0});
  b.named(SourceOpcode(), "c", {0, 0, 0}).named(SourceOpcode(), "d", {0, 0, 0});
  b.named(176, "doppler", Cat({K(340.0f), {0, 1, 2, 3}}));
  ASSERT_NE(Start(b), nullptr);
  struct Case {
    const char* what;
    float velocity[3];
    float ratio, log_ratio;
  };
  const Case cases[] = {
      {"A = B: no motion", {0, 0, 0}, 1.0f, 0.0f},
      {"along the line, slower than s", {100, 0, 0}, 340.0f / 440.0f,
       static_cast<float>(std::log2(340.0 / 440.0))},
      {"along the line, faster than s: limited to s / 2s", {1000, 0, 0}, 0.5f, -1.0f},
      {"against the line, faster than s: limited to the range", {-1000, 0, 0}, 2.0f, 1.0f},
      {"across the line: no projection", {0, 100, 0}, 1.0f, 0.0f},
  };
  // The line is (4, 0, 0). Its length is not 1 on purpose: the velocity 100 must still project to
  // 100, so the ratio is 340 / (340 + 100).
  Move(2, 5, 0, 0);
  Move(3, 1, 0, 0);
  for (const Case& c : cases) {
    Move(0, c.velocity[0], c.velocity[1], c.velocity[2]);
    Move(1, 0, 0, 0);
    Render();
    EXPECT_NEAR(read(4, 1), c.ratio, 1e-6f) << c.what;
    EXPECT_NEAR(read(4, 0), c.log_ratio, 1e-5f) << c.what;
    // Reading the logarithm in between must not leave an unlimited ratio behind for a later read
    // in the same tick.
    EXPECT_NEAR(read(4, 1), c.ratio, 1e-6f) << c.what << ": every read is limited";
  }
}

// A speed of 0 gives 0 / 0: both outputs stay finite (the low end of their ranges), moving or not.
TEST_F(Geometry, ProjectedRatioWithSpeedZeroStaysFinite) {
  ImageBuilder b("g");
  Source(b, "a").named(SourceOpcode(), "b", {0, 0, 0});
  b.named(SourceOpcode(), "c", {0, 0, 0}).named(SourceOpcode(), "d", {0, 0, 0});
  b.named(176, "doppler", Cat({K(0.0f), {0, 1, 2, 3}}));
  ASSERT_NE(Start(b), nullptr);
  Move(2, 5, 0, 0);
  Move(3, 1, 0, 0);
  // The projection is limited to the speed in either direction, so with speed 0 a velocity of 100
  // or -100 also shrinks to 0 and leads to the same 0 / 0.
  for (float vx : {0.0f, 100.0f, -100.0f}) {
    Move(0, vx, 0, 0);
    Render();
    EXPECT_TRUE(std::isfinite(read(4, 0))) << vx;
    EXPECT_TRUE(std::isfinite(read(4, 1))) << vx;
  }
}

}  // namespace
}  // namespace title
