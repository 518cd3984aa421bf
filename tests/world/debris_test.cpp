/*
 * Checks the life of debris fragments: spawned from a shape's edges, moved and bounced as two tied
 * ends, removed when their life runs out, and drawn as glow lines with sprites. Spawning and
 * updating work on the global debris_pool, so the fixture puts a fresh pool there for each test
 * and hands the old one back. The drawing test compares vertex bytes, which must not depend on how
 * the lines were grouped or where a new chunk opened.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/random.h"
#include "render/batch/glow_lines.h"
#include "render/batch/quad_batch.h"
#include "render/batch/vertex_ring.h"
#include "render/batch/shape_points.h"
#include "tests/world/world_test_support.h"
#include "world/arena.h"
#include "world/debris.h"
#include "world/world_tunables.h"

namespace title {
namespace {

// Takes in w as well, since the ends are Vec4 and the rest length is compared with the distance
// over all four components.
float Distance(const Vec4& a, const Vec4& b) {
  const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z, dw = b.w - a.w;
  return std::sqrt(dx * dx + dy * dy + dz * dz + dw * dw);
}

bool Finite(const Vec4& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

// A shape whose first outline has `edges` unit edges around the origin.
struct EdgeShape {
  // Edge i runs from (i, 0) to (i, 1). Zero edges give a shape whose outline is built but empty,
  // which differs from a shape with no point list.
  explicit EdgeShape(int edges) : segments(static_cast<size_t>(edges)) {
    for (int i = 0; i < edges; ++i) {
      const float a = static_cast<float>(i);
      segments[static_cast<size_t>(i)] = {{a, 0.0f, 0.0f, 1.0f}, {a, 1.0f, 0.0f, 1.0f},
                                          {1.0f, 0.5f, 0.25f, 1.0f}};
    }
    // The shape points at the list, the list at the array and the array at the segments, all
    // inside this object. A copy would still point into the object it was copied from, so use it
    // where it was made.
    array = {segments.data(), static_cast<uint32_t>(edges), static_cast<uint32_t>(edges)};
    list = {&array, 1, 1, 1.0f};
    shape.point_list = &list;
  }
  std::vector<ShapeSegment> segments;
  SegmentArray array{};
  ShapePointList list{};
  Shape shape{};
};

// The offset sits in elements 12 and 13, the fourth group of four.
Mat4 Translation(float x, float y) {
  return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, 0, 1}};
}

class DebrisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prismora::test::world::BuildWorldGlobalsOnce();
    // Kept so that TearDown can put it back; debris_spawn takes no pool argument and fills
    // whatever debris_pool points to.
    saved_ = debris_pool;
    debris_pool = debris_pool_create(kDebrisCapacity);
    ASSERT_NE(debris_pool, nullptr);
    rng_seed(game_rng, 11);
  }
  void TearDown() override {
    debris_pool_delete(debris_pool);
    debris_pool = saved_;
  }
  void Add(const Vec4& p0, const Vec4& v0, const Vec4& p1, const Vec4& v1) {
    debris_add(debris_pool, p0, v0, p1, v1, {1, 1, 1, 1});
  }
  DebrisPool* saved_ = nullptr;
};

TEST_F(DebrisTest, SpawnFillsOnlyWhatThePoolHasRoomFor) {
  // Leaves four free places for ten edges: the first four edges are stored and the other six are
  // dropped.
  for (int i = 0; i < kDebrisCapacity - 4; ++i) Add({0, 0, 0, 1}, {}, {1, 0, 0, 1}, {});
  EdgeShape shape(10);
  debris_spawn(Translation(50.0f, 20.0f), &shape.shape, {0.0f, 0.0f}, {3.0f, 0.0f},
               {1, 1, 1, 1}, 2.0f);
  EXPECT_EQ(debris_pool->count, kDebrisCapacity);
  const DebrisFragment& f = debris_pool->fragments[kDebrisCapacity - 4];
  EXPECT_FLOAT_EQ(f.pos0.x, 50.0f);  // the first edge, carried by the transform
  EXPECT_FLOAT_EQ(f.colour.y, 0.5f);
}

TEST_F(DebrisTest, SpawnNeedsAShapeWithEdges) {
  // Three ways to have nothing to spawn: an outline without edges, a shape without a point list,
  // and no shape at all.
  EdgeShape none(0);
  Shape unbuilt{};
  debris_spawn(Translation(0, 0), &none.shape, {0, 0}, {1, 0}, {1, 1, 1, 1}, 1.0f);
  debris_spawn(Translation(0, 0), &unbuilt, {0, 0}, {1, 0}, {1, 1, 1, 1}, 1.0f);
  debris_spawn(Translation(0, 0), nullptr, {0, 0}, {1, 0}, {1, 1, 1, 1}, 1.0f);
  EXPECT_EQ(debris_pool->count, 0);
}

TEST_F(DebrisTest, WithoutImpulseEveryFragmentFliesAwayFromTheOriginThroughTheCentre) {
  EdgeShape shape(6);
  debris_spawn(Translation(40.0f, 0.0f), &shape.shape, {0.0f, 0.0f}, {0.0f, 0.0f}, {1, 1, 1, 1},
               5.0f);
  ASSERT_EQ(debris_pool->count, 6);
  // The edges stand at x = 40 to 45, all to the right of the origin, so flying away from it means
  // a positive x speed for each.
  for (int i = 0; i < 6; ++i) EXPECT_GT(debris_pool->fragments[i].vel0.x, 0.0f) << i;
}

TEST_F(DebrisTest, AnEndPastTheWallIsMirroredWithTheBounceAndKeepFactors) {
  const float X = arena_extent_x;
  const float step = debris_time_step.value;
  // Chosen so that one step carries both ends 3 units past the wall, to X + 3, which the mirror
  // turns into X - 3. The ends share one velocity and stay 10 apart, so keeping the rest length
  // does not disturb the expected numbers.
  const float vx = 3.0f / step;
  Add({X, 0, 0, 0}, {vx, 0.5f, 0, 0}, {X, 10, 0, 0}, {vx, 0.5f, 0, 0});
  debris_update(debris_pool);
  const DebrisFragment& f = debris_pool->fragments[0];
  EXPECT_NEAR(f.pos0.x, X - 3.0f, 1e-3f);
  EXPECT_NEAR(f.pos1.x, X - 3.0f, 1e-3f);
  // The component across the wall takes the bounce factor and the one along it the keep factor;
  // damping then applies to both.
  EXPECT_FLOAT_EQ(f.vel0.x, debris_damping * (vx * debris_bounce_factor));
  EXPECT_FLOAT_EQ(f.vel0.y, debris_damping * (0.5f * debris_keep_factor));
}

TEST_F(DebrisTest, EndsStayTheirRestLengthApart) {
  EdgeShape shape(8);
  debris_spawn(Translation(10.0f, -5.0f), &shape.shape, {0, 0}, {2.0f, 1.0f}, {1, 1, 1, 1}, 40.0f);
  for (int frame = 0; frame < 20; ++frame) {
    debris_update(debris_pool);
    // The count is read again on each pass because an update may remove fragments.
    for (int i = 0; i < debris_pool->count; ++i) {
      const DebrisFragment& f = debris_pool->fragments[i];
      ASSERT_NEAR(Distance(f.pos0, f.pos1), f.length, 1e-3f) << frame << " " << i;
    }
  }
}

TEST_F(DebrisTest, ADeadFragmentIsReplacedByTheLastWhichMovesNextFrame) {
  Add({0, 0, 0, 0}, {}, {1, 0, 0, 0}, {});
  Add({5, 0, 0, 0}, {}, {6, 0, 0, 0}, {});
  Add({20, 0, 0, 0}, {60, 0, 0, 0}, {21, 0, 0, 0}, {60, 0, 0, 0});
  debris_pool->fragments[0].life = frame_time;  // reaches exactly 0
  debris_update(debris_pool);
  ASSERT_EQ(debris_pool->count, 2);
  // The last fragment fills slot 0 after the loop has dealt with that slot, so it still stands at
  // exactly 20 and first moves in the second update. Removal therefore does not keep the order of
  // the fragments.
  EXPECT_EQ(debris_pool->fragments[0].pos0.x, 20.0f);  // moved in, not updated yet
  debris_update(debris_pool);
  EXPECT_GT(debris_pool->fragments[0].pos0.x, 20.0f);
}

TEST_F(DebrisTest, CoincidingEndsStayFinite) {
  // Both ends share place and velocity, so their distance stays 0 and there is no direction to
  // push them apart in; dividing by that distance would spread NaN.
  Add({3, 3, 0, 1}, {1, 0, 0, 0}, {3, 3, 0, 1}, {1, 0, 0, 0});
  for (int i = 0; i < 5; ++i) debris_update(debris_pool);
  const DebrisFragment& f = debris_pool->fragments[0];
  EXPECT_TRUE(Finite(f.pos0) && Finite(f.pos1) && Finite(f.vel0) && Finite(f.vel1));
  EXPECT_EQ(f.length, 0.0f);
}

// The bytes a batch holds from vertex `skip` of its first chunk on, its chunks joined.
std::vector<unsigned char> BatchBytes(const QuadBatch& b, uint32_t stride, uint32_t skip) {
  std::vector<unsigned char> bytes;
  for (uint32_t c = 0; c < b.chunk_count; ++c) {
    // The last chunk is still being written while chunk_data is set, and its fill is then in used;
    // for the others it is in vertex_count.
    const bool open = c + 1 == b.chunk_count && b.chunk_data != nullptr;
    const uint32_t count = open ? b.used : b.chunks[c].vertex_count;
    // Only the first chunk holds filler, so later chunks are taken from their start.
    const uint32_t from = c == 0 ? skip : 0;
    const auto* data = static_cast<const unsigned char*>(b.chunks[c].buffer->data);
    if (count > from) bytes.insert(bytes.end(), data + from * stride, data + count * stride);
  }
  return bytes;
}

// Fragments drawn 32 lines to a list land where drawing them one by one put them: a debris
// chunk with too little room for a group makes that group go line by line (opening a chunk
// between two lines), and the vertices and sprites come out the same to the byte either way.
TEST_F(DebrisTest, DrawnInListsOrOneByOneTheVerticesAreTheSame) {
  ASSERT_TRUE(vertex_ring_create());
  glow_half_width.value = 2.0f;
  // Lives below, at, between and above 0 and 1, so both ends of the fade are drawn as well as its
  // middle. With 75 fragments the groups are 32, 32 and 11, and place and colour change with i so
  // that a swapped line alters the bytes.
  const float lives[] = {-0.5f, 0.0f, 0.25f, 0.999f, 1.0f, 3.0f};
  for (int i = 0; i < 75; ++i) {
    const float a = static_cast<float>(i);
    const float z0 = (i % 3 == 0) ? 0.0f : 0.004f * static_cast<float>(i % 7) - 0.01f;
    Add({a * 3.5f - 100.0f, 40.0f - a, z0, 1}, {}, {a * 3.5f - 96.0f, 43.0f - a * 1.5f, -z0, 1},
        {});
    DebrisFragment& f = debris_pool->fragments[i];
    f.life = lives[i % 6];
    f.colour = {0.25f + 0.01f * a, 1.0f - 0.01f * a, 0.5f, 0.75f};
  }
  // Each case leaves `room` core vertices in the debris core chunk before the draw.
  struct Case {
    const char* name;
    uint32_t room;
  };
  const Case cases[] = {
      {"every group listed", kLineChunkLimit},
      {"the first group line by line, a chunk opening after its tenth line", 40},
      {"room for exactly the first group", 4 * 32},
      {"the second group line by line", 4 * 32 + 2},
      {"the last, short group line by line", 4 * 70},
  };
  struct Drawn {
    std::vector<unsigned char> core, halo, sprites;
    uint32_t core_chunks;
  };
  auto draw = [](uint32_t room) {
    for (QuadBatch* b : global_quad_batches) {
      quad_batch_reset(*b);
      quad_batch_begin(*b);
    }
    // Filler takes up the rest of the core chunk. At four vertices a line, a room of 40 holds ten
    // lines, and 4 * 70 = 280 holds two groups (256) and then six of the last eleven lines.
    // BatchBytes skips the filler afterwards.
    const uint32_t filled = kLineChunkLimit - room;
    if (filled > 0) quad_batch_reserve(debris_glow_core_batch, filled);
    debris_draw_all(debris_pool);
    return Drawn{BatchBytes(debris_glow_core_batch, sizeof(LineVertex), filled),
                 BatchBytes(debris_glow_halo_batch, sizeof(LineVertex), 0),
                 BatchBytes(glow_sprite_batch, sizeof(SpriteVertex), 0),
                 debris_glow_core_batch.chunk_count};
  };
  const Drawn listed = draw(kLineChunkLimit);
  ASSERT_EQ(listed.core.size(), 75u * 4 * sizeof(LineVertex));
  ASSERT_EQ(listed.sprites.size(), 75u * 4 * sizeof(SpriteVertex));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Drawn d = draw(c.room);
    // All 75 lines need 300 vertices; with less room exactly one more chunk is opened.
    EXPECT_EQ(d.core_chunks, c.room >= 4 * 75 ? 1u : 2u);
    EXPECT_TRUE(d.core == listed.core);
    EXPECT_TRUE(d.halo == listed.halo);
    EXPECT_TRUE(d.sprites == listed.sprites);
  }
  // The reference: every fragment drawn alone, line then sprite, through the same routines.
  for (QuadBatch* b : global_quad_batches) {
    quad_batch_reset(*b);
    quad_batch_begin(*b);
  }
  // Borrows one fragment at a time from the real pool and owns nothing, so it must not go to
  // debris_pool_delete.
  DebrisPool one{};
  one.capacity = 1;
  one.count = 1;
  for (int i = 0; i < 75; ++i) {
    one.fragments = &debris_pool->fragments[i];
    debris_draw_all(&one);
  }
  EXPECT_TRUE(BatchBytes(debris_glow_core_batch, sizeof(LineVertex), 0) == listed.core);
  EXPECT_TRUE(BatchBytes(debris_glow_halo_batch, sizeof(LineVertex), 0) == listed.halo);
  EXPECT_TRUE(BatchBytes(glow_sprite_batch, sizeof(SpriteVertex), 0) == listed.sprites);
  // The batches are global and outlive this test, so they are emptied before the ring is
  // destroyed.
  for (QuadBatch* b : global_quad_batches) quad_batch_reset(*b);
  vertex_ring_destroy();
}

}  // namespace
}  // namespace title
