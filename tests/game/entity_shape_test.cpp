// Where an entity's shape goes (its transform by kind, and the flat fallback whenever no frame can
// be formed) and what the shape draws: edges, appear rings, the glow sprite, the kill effect.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "foundation/datamodule/data_schema.h"
#include "objects/entity_shape.h"
#include "objects/object_draw.h"
#include "objects/shape_effects.h"
#include "render/batch/quad_batch.h"
#include "render/batch/vertex_ring.h"
#include "foundation/mat4.h"
#include "tests/game/entity_fixtures.h"
#include "tests/support/log_capture.h"

namespace {

using namespace title;
using prismora::test::EntityWorld;

class Shaped : public Entity {
 public:
  Shaped(Point2 at, const char* shape_name)
      : Entity(at, title::object_type_from_number(41), shape_name) {}
};

// A class with its own placement, returning a fixed matrix.
class SelfPlaced : public Entity {
 public:
  SelfPlaced(Point2 at, float element)
      : Entity(at, title::object_type_from_number(42), "Chaser"), element_(element) {}
  bool build_transform(Mat4& out) override {
    out = mat4_identity();
    out.m[0] = element_;
    return true;
  }

 private:
  float element_;
};

void ExpectIdentityAt(const Mat4& m, float x, float y) {
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(m.m[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-6f) << i;
  EXPECT_FLOAT_EQ(m.m[12], x);
  EXPECT_FLOAT_EQ(m.m[13], y);
  EXPECT_EQ(m.m[14], 0.0f);
  EXPECT_EQ(m.m[15], 1.0f);
}

class ShapeTransform : public EntityWorld {};

TEST_F(ShapeTransform, KindsPlaceTheShape) {
  Shaped* flat = world_alloc<Shaped>(Point2{30, -20}, "FixtureFlat");
  Mat4 m;
  ExpectIdentityAt(entity_shape_transform(m, *flat), 30, -20);

  // A quarter turn of a flat shape maps its x axis to y.
  flat->angle = static_cast<float>(M_PI / 2);
  entity_shape_transform(m, *flat);
  EXPECT_NEAR(m.m[0], 0.0f, 1e-6f);
  EXPECT_NEAR(m.m[1], 1.0f, 1e-6f);

  // No player: a facing shape looks straight along z. At rest, a velocity shape does too.
  Shaped* facing = world_alloc<Shaped>(Point2{5, 6}, "FixtureFacing");
  ExpectIdentityAt(entity_shape_transform(m, *facing), 5, 6);
  Shaped* moving = world_alloc<Shaped>(Point2{7, 8}, "FixtureVelocity");
  ExpectIdentityAt(entity_shape_transform(m, *moving), 7, 8);

  // Moving along +x, the shape's z axis leans toward +x.
  moving->velocity = {300, 0};
  entity_shape_transform(m, *moving);
  EXPECT_GT(m.m[8], 0.0f);
  EXPECT_NEAR(m.m[9], 0.0f, 1e-6f);

  // With a player far along -y, the facing shape leans toward it; closer than the tilt depth,
  // its flat part is stretched to the tilt depth: a 45-degree lean.
  MakePlayer({5, -994});
  entity_shape_transform(m, *facing);
  EXPECT_LT(m.m[9], 0.0f);
  EXPECT_NEAR(m.m[8], 0.0f, 1e-6f);
  objects_delete_all();
  Shaped* near = world_alloc<Shaped>(Point2{0, 0}, "FixtureFacing");
  MakePlayer({0, -100});
  entity_shape_transform(m, *near);
  EXPECT_NEAR(m.m[9], -std::sqrt(0.5f), 1e-5f);

  // The class places its own shape.
  SelfPlaced* placed = world_alloc<SelfPlaced>(Point2{0, 0}, 3.0f);
  EXPECT_EQ(entity_shape_transform(m, *placed).m[0], 3.0f);
}

TEST_F(ShapeTransform, UnsettledPlacementsFallBackToFlatWithOneLogLineNamingTheShape) {
  struct Case {
    const char* what;
    const char* shape;
    Point2 velocity;
    const char* logged;  // the shape name the one log line gives
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"unresolved shape", "NoSuchShape", {0, 0}, "NoSuchShape"},
      {"placed kind on a class without its own transform", "Chaser", {0, 0}, "Chaser"},
      {"forward along up", "FixtureUpAlongZ", {0, 0}, "FixtureUpAlongZ"},
      {"non-finite forward", "FixtureVelocity", {nan, 0}, "FixtureVelocity"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    entity_shape_log_reset();
    prismora::test::ScopedLogCapture log;
    Shaped* e = world_alloc<Shaped>(Point2{12, 34}, c.shape);
    e->velocity = c.velocity;
    Mat4 m;
    for (int i = 0; i < 2; ++i) {
      entity_shape_transform(m, *e);
      EXPECT_TRUE(mat4_is_finite(m));
      ExpectIdentityAt(m, 12, 34);
    }
    EXPECT_EQ(log.Matching({c.logged, "drawn flat"}).size(), 1u) << log.All();
    objects_delete_all();
  }
  // A class transform that is not finite is not drawn either.
  SelfPlaced* bad = world_alloc<SelfPlaced>(Point2{1, 2}, nan);
  Mat4 m;
  ExpectIdentityAt(entity_shape_transform(m, *bad), 1, 2);
}

TEST_F(ShapeTransform, BasisRefusesAZeroForwardAndAParallelUp) {
  Mat4 m = mat4_identity();
  EXPECT_FALSE(entity_oriented_transform(m, {0, 0}, 0.0f, {0, 0, 0, 0}, {0, 1, 0, 0}));
  EXPECT_FALSE(entity_oriented_transform(m, {0, 0}, 0.0f, {0, 0, 2, 0}, {0, 0, 5, 0}));
  EXPECT_TRUE(entity_oriented_transform(m, {0, 0}, 0.0f, {0, 0, 1, 0}, {0, 2, 5, 0}));
  ExpectIdentityAt(m, 0, 0);
}

class ShapeDraw : public EntityWorld {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(vertex_ring_create()); }
  static void TearDownTestSuite() { vertex_ring_destroy(); }
  void SetUp() override {
    EntityWorld::SetUp();
    for (QuadBatch* b : global_quad_batches) {
      quad_batch_reset(*b);
      quad_batch_begin(*b);
    }
  }
  void TearDown() override {
    EntityWorld::TearDown();
    for (QuadBatch* b : global_quad_batches) quad_batch_reset(*b);
  }
  static uint32_t Lines() { return object_glow_core_batch.used / 4; }
  static uint32_t Sprites() { return glow_sprite_batch.used / 4; }
};

TEST_F(ShapeDraw, EdgesRingsAndGlowByState) {
  struct Case {
    const char* what;
    const char* shape;
    bool outlines_on;
    uint32_t extra_flags;
    float progress;
    uint32_t lines;    // fixture edges: 2 per copy; fallback outline: 1 segment
    uint32_t sprites;
  };
  const Case cases[] = {
      {"shape edges and glow", "FixtureFlat", true, 0, 0.0f, 2, 1},
      {"appearing midway: both rings of edges", "FixtureFlat", true, kFlagAppearing, 0.1f, 4, 1},
      {"appearing at 0: ring 0 below the minimum is left out", "FixtureFlat", true,
       kFlagAppearing, 0.0f, 2, 1},
      {"outlines off: the fallback outline, still glowing", "FixtureFlat", false, 0, 0.0f, 1, 1},
      {"no edge data: the fallback outline", "FixtureNoEdges", true, 0, 0.0f, 1, 1},
      {"unresolved: the fallback outline only", "NoSuchShape", true, 0, 0.0f, 1, 0},
  };
  static constexpr Point2 kSegment[2] = {{0, 0}, {5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    entity_shape_outlines.value = c.outlines_on ? 1 : 0;
    Shaped* e = world_alloc<Shaped>(Point2{0, 0}, c.shape);
    e->outline = kSegment;
    e->outline_count = 2;
    e->flags |= c.extra_flags;
    e->appear_progress = c.progress;
    const uint32_t lines_before = Lines();
    const uint32_t sprites_before = Sprites();
    object_draw(*e);
    EXPECT_EQ(Lines() - lines_before, c.lines);
    EXPECT_EQ(Sprites() - sprites_before, c.sprites);
    objects_delete_all();
  }
}

std::vector<std::pair<Vec4, float>>& ShapeBursts() {
  static std::vector<std::pair<Vec4, float>> bursts;
  return bursts;
}
std::vector<int32_t>& ShapeBurstCounts() {
  static std::vector<int32_t> counts;
  return counts;
}
void RecordShapeBurst(const Vec4& at, int32_t count, float speed) {
  ShapeBursts().push_back({at, speed});
  ShapeBurstCounts().push_back(count);
}

TEST_F(ShapeDraw, OnlyListedKillEffectsRunAndAnUnknownOneIsLoggedOnce) {
  const BurstRoutine previous = shape_effects_set_burst_routine(RecordShapeBurst);
  Shaped* burst = world_alloc<Shaped>(Point2{3, 4}, "Chaser");
  Shaped* none = world_alloc<Shaped>(Point2{0, 0}, "FixtureFlat");
  call_slot0_if_set(burst->shape_record(), Vec4{3, 4, 0, 0});
  call_slot0_if_set(none->shape_record(), Vec4{0, 0, 0, 0});
  call_slot0_if_set(nullptr, Vec4{0, 0, 0, 0});
  ASSERT_EQ(ShapeBursts().size(), 1u);
  EXPECT_EQ(ShapeBursts()[0].first.x, 3.0f);
  EXPECT_EQ(ShapeBursts()[0].first.y, 4.0f);
  EXPECT_EQ(ShapeBurstCounts()[0], 12);
  EXPECT_EQ(ShapeBursts()[0].second, 0.5f);

  // Both bursts go through the burst routine with the shape's count and speed; the coloured
  // burst and the spray are the emitters' own and never reach it, and none of the named
  // effects is taken for an unknown one.
  const struct {
    EffectKind effect;
    size_t bursts;
  } kinds[] = {{EffectKind::burst, 1}, {EffectKind::palette_burst, 1},
               {EffectKind::colour_burst, 0}, {EffectKind::spray, 0}};
  for (const auto& k : kinds) {
    ShapeRef named = *burst->shape_record();
    named.effect = k.effect;
    named.effect_count = 0;  // the emitters throw nothing: this checks the routing alone
    ShapeBursts().clear();
    prismora::test::ScopedLogCapture quiet;
    call_slot0_if_set(&named, Vec4{1, 2, 0, 0});
    EXPECT_EQ(ShapeBursts().size(), k.bursts) << static_cast<int>(k.effect);
    EXPECT_TRUE(quiet.Matching({"has no effect code"}).empty()) << quiet.All();
  }
  ShapeBursts().clear();

  ShapeRef unknown = *none->shape_record();
  unknown.effect = static_cast<EffectKind>(77);
  prismora::test::ScopedLogCapture log;
  call_slot0_if_set(&unknown, Vec4{0, 0, 0, 0});
  call_slot0_if_set(&unknown, Vec4{0, 0, 0, 0});
  EXPECT_EQ(log.Matching({"kill effect 77"}).size(), 1u) << log.All();
  EXPECT_TRUE(ShapeBursts().empty());
  shape_effects_set_burst_routine(previous);
}

}  // namespace
