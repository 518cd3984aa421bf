/*
 * Runs the spring grid against a recording graphics device and checks its index buffer, its
 * motion, its gathered forces and the vertices it writes. GridFixture connects the device, the
 * grid and a worker pool, and its Frame method takes one set of WorldSources through begin, worker
 * integration and end. Nearly everything a test reads afterwards is global: grid_points, the
 * parity that selects the current position, and the buffer of the current frame slot. Because that
 * state and the shared sources outlive a test, each fixture resets the grid, and tests clear the
 * sources before filling them in.
 */
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/gpu/gl/gl_device_harness.h"
#include "render/frame/frame_globals.h"
#include "tests/world/world_test_support.h"
#include "world/arena.h"
#include "world/grid.h"
#include "world/grid_model.h"
#include "world/particle_frame.h"
#include "world/world_finite_check.h"

namespace title {
namespace {

constexpr uint32_t kSentinel = prismora::test::world::TestTargets::kSentinel;

// Adapts the grid's worker function to the pool's hook signature; the context pointer is unused,
// since the grid's state is global.
void GridShare(void*, int32_t worker, int32_t workers) {
  grid_integrate_worker_share(worker, workers);
}

// The grid made on a recording device, on the lattice, driven by a pool of `workers`.
class GridFixture {
 public:
  // Order matters here: graphics_device must point at the harness's device before grid_start makes
  // the grid on it, and the hook must be in place before the first kick.
  explicit GridFixture(int workers) {
    prismora::test::world::BuildWorldGlobalsOnce();
    std::string error;
    harness_ = zev::gpu::gl::DeviceHarness::Create(zev::gpu::gl::HarnessBackend::kRecord, 64, 36,
                                                   &error);
    EXPECT_NE(harness_, nullptr) << error;
    graphics_device = harness_->device();
    EXPECT_TRUE(grid_start());
    Reset();
    pool_ = particle_pool_create(kParticleListCount, workers,
                                 &prismora::test::world::SharedTargets().targets);
    EXPECT_NE(pool_, nullptr);
    pool_->hooks = {GridShare, nullptr, nullptr, nullptr};
  }
  // The pool goes first, while the device still exists, since harness_ is destroyed only after
  // this body. Clearing graphics_device keeps the global from pointing at a destroyed device.
  ~GridFixture() {
    particle_pool_delete(pool_);
    graphics_device = nullptr;
  }
  // Puts the globals back to a known start. It is static because none of this belongs to a fixture
  // instance. The write parity and read parity start opposite, 0 and 1.
  static void Reset() {
    arena_extent_x = arena_default_extent_x;
    arena_extent_y = arena_default_extent_y;
    for (int32_t i = 0; i < kGridPointCount; ++i) {
      grid_points[i].velocity[0] = grid_points[i].velocity[1] = 0.0f;
    }
    arena_setup();
    grid_parity = 0;
    grid_read_parity = 1;
    grid_frame_index = 0;
    grid_fade = 1.0f;
  }
  // One grid frame; `before_release` runs with the buffers locked, before the workers.
  template <typename Fn>
  void Frame(const WorldSources& sources, Fn before_release) {
    // The kick returns only when the workers are done, so grid_end_frame never closes a frame
    // whose vertices are still being written.
    grid_begin_frame(sources);
    before_release();
    particle_pool_kick_and_wait(pool_, sources);
    grid_end_frame();
  }
  void Frame(const WorldSources& sources) {
    Frame(sources, [] {});
  }

 private:
  std::unique_ptr<zev::gpu::gl::DeviceHarness> harness_;
  ParticlePool* pool_ = nullptr;
};

WorldSources& Sources() {
  // Allocated once and never freed, so one test's contents are still there for the next unless
  // cleared.
  static auto* s = new WorldSources{};
  return *s;
}

void ClearSources() { std::memset(&Sources(), 0, sizeof(WorldSources)); }

// Points are stored row by row: At(40, 60) is index 40 * 133 + 60 = 5380.
GridPoint& At(int r, int c) { return grid_points[r * kGridColumns + c]; }

TEST(GridIndices, QuadsWalkThePointLayerRowByRow) {
  GridFixture grid(1);
  const auto* index = reinterpret_cast<const uint16_t*>(grid_index_buffer->data);
  // Rows hold 133 points, so the first quad takes 0 and 1, then 134 and 133 one row further on.
  // The last quad ends the same way: 11836 is the final point, 11835 is beside it, and 11703 and
  // 11702 are each 133 lower.
  const uint16_t first[4] = {0, 1, 134, 133};
  const uint16_t last[4] = {11702, 11703, 11836, 11835};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(index[i], first[i]);
    EXPECT_EQ(index[kGridMeshIndexCount - 4 + i], last[i]);
  }
  uint16_t highest = 0;
  // No index may go past the last of the 133 * 89 = 11837 points.
  for (uint32_t i = 0; i < kGridMeshIndexCount; ++i) highest = std::max(highest, index[i]);
  EXPECT_EQ(highest, 11836);
}

TEST(GridFrame, EveryQuadAndPointVertexIsWrittenEachFrame) {
  GridFixture grid(6);
  ClearSources();
  for (int frame = 0; frame < 3; ++frame) {
    grid.Frame(Sources(), [] {
      // A vertex is seven 32-bit words. Filling them after the buffers are locked and before the
      // workers start means that a word nobody writes still holds the sentinel afterwards.
      std::fill_n(reinterpret_cast<uint32_t*>(grid_line_vertices), kGridLineVertices * 7, kSentinel);
      std::fill_n(reinterpret_cast<uint32_t*>(grid_point_vertices), kGridPointCount * 7, kSentinel);
    });
    const auto* lines = reinterpret_cast<const uint32_t*>(grid_line_buffers[grid_frame_index]->data);
    const auto* points = reinterpret_cast<const uint32_t*>(grid_mesh_buffers[grid_frame_index]->data);
    for (int i = 0; i < kGridLineVertices * 7; ++i) ASSERT_NE(lines[i], kSentinel) << i;
    for (int i = 0; i < kGridPointCount * 7; ++i) ASSERT_NE(points[i], kSentinel) << i;
  }
}

TEST(GridFrame, AGridAtRestStaysAtRest) {
  GridFixture grid(2);
  ClearSources();
  for (int frame = 0; frame < 10; ++frame) grid.Frame(Sources());
  for (int32_t i = 0; i < kGridPointCount; ++i) {
    const GridPoint& p = grid_points[i];
    // Exact equality is intended: with no force and no displacement, even rounding must not make a
    // point drift.
    ASSERT_EQ(p.position[grid_parity][0], p.rest[0]) << i;
    ASSERT_EQ(p.position[grid_parity][1], p.rest[1]) << i;
    ASSERT_EQ(p.velocity[0], 0.0f) << i;
  }
}

// Copies the slot's line bytes followed by its point bytes, so the result stays comparable after
// later frames overwrite the buffers.
std::vector<uint8_t> SlotBytes(uint32_t slot) {
  const auto* lines = static_cast<const uint8_t*>(grid_line_buffers[slot]->data);
  const auto* points = static_cast<const uint8_t*>(grid_mesh_buffers[slot]->data);
  std::vector<uint8_t> bytes(lines, lines + kGridLineBufferBytes);
  bytes.insert(bytes.end(), points, points + kGridPointBufferBytes);
  return bytes;
}

// A grid that settles is skipped once every frame slot holds its vertices (nothing integrated or
// written), and what the slots hold then is what computed frames write. A force wakes it.
TEST(GridFrame, ASettledGridIsSkippedAndItsSlotsHoldWhatAFrameWrites) {
  GridFixture grid(2);
  ClearSources();
  GridPoint& dent = At(40, 60);
  dent.position[0][0] += 3.0f;
  dent.position[1][0] += 3.0f;
  int frames = 0;
  // The cap turns a grid that never settles into a failed assertion instead of an endless loop.
  for (; frames < 5000 && !grid_rest.skip; ++frames) grid.Frame(Sources());
  ASSERT_TRUE(grid_rest.skip) << "the dent never settled";
  EXPECT_GT(frames, static_cast<int>(kFrameSlots) + 2) << "skipped while the dent still moved";
  for (int frame = 0; frame < 5; ++frame) grid.Frame(Sources());
  ASSERT_TRUE(grid_rest.skip);
  std::vector<std::vector<uint8_t>> held;
  for (uint32_t slot = 0; slot < kFrameSlots; ++slot) held.push_back(SlotBytes(slot));

  // Computed frames (the rest forgotten) write every slot again, byte for byte the same.
  for (uint32_t frame = 0; frame < kFrameSlots; ++frame) {
    // Set before every frame so that each one is computed rather than skipped; kFrameSlots such
    // frames cover every slot once.
    grid_rest.first = true;
    grid.Frame(Sources());
    ASSERT_FALSE(grid_rest.skip);
    EXPECT_EQ(grid_rows_moved.load(), 0u) << "a settled grid moved";
  }
  for (uint32_t slot = 0; slot < kFrameSlots; ++slot) {
    EXPECT_TRUE(SlotBytes(slot) == held[slot]) << "slot " << slot;
  }

  // An Attractor's pull: the next frame is computed and moves the points.
  Sources().attractor_count = 1;
  Sources().attractors[0] = {100.0f, 50.0f, 1.0f, 1, 0, 0, 0};
  grid.Frame(Sources());
  EXPECT_FALSE(grid_rest.skip);
  EXPECT_NE(grid_rows_moved.load(), 0u);
  ClearSources();
}

TEST(GridFrame, ADentPullsItsFourNeighboursByTheNeighbourGain) {
  GridFixture grid(1);
  ClearSources();
  GridPoint& dent = At(40, 60);
  const float d = 3.0f;
  // Both slots, so the frame's read slot sees the dent.
  dent.position[0][0] += d;
  dent.position[1][0] += d;
  grid.Frame(Sources());
  // A neighbour at rest: its velocity is stiffness x gain x D, damped.
  const GridPoint& right = At(40, 61);
  EXPECT_GT(right.velocity[0], 0.0f);
  // The dent is along x only, so the neighbours above and below gain the same x velocity as those
  // at the sides: the pull follows the displacement, not the direction to the neighbour.
  for (const GridPoint* n : {&At(39, 60), &At(41, 60), &At(40, 59)}) {
    EXPECT_FLOAT_EQ(n->velocity[0], right.velocity[0]);
  }
  EXPECT_EQ(right.velocity[1], 0.0f);
  // The dented point is pulled straight back.
  EXPECT_LT(dent.velocity[0], 0.0f);
  EXPECT_EQ(At(40, 63).velocity[0], 0.0f);  // two away: untouched this frame
}

TEST(GridFrame, APushBeyondTheWallEndsOnItWithItsVelocityKept) {
  GridFixture grid(1);
  ClearSources();
  // Column 131 of 0 to 132 is one in from the right edge, and 500 units of velocity carry the
  // point far past the wall in one frame. The position must equal the extent exactly, while most
  // likely damped velocity still exceeds 100.
  GridPoint& p = At(44, 131);
  p.velocity[0] = 500.0f;
  grid.Frame(Sources());
  EXPECT_EQ(p.position[grid_parity][0], arena_extent_x);
  EXPECT_GT(p.velocity[0], 100.0f);
}

TEST(GridGather, ForcesPlayersBlastsAndCircles) {
  prismora::test::world::BuildWorldGlobalsOnce();
  SpatialHash hash;
  ASSERT_TRUE(spatial_hash_create(hash));
  ClearSources();
  WorldSources& s = Sources();
  s.attractor_count = 41;
  // Attractor i sits at x = i, so a force's x tells which attractor it came from. Number 0 is left
  // out, which leaves 40 candidates for the 32 forces kept; forces[0] is therefore attractor 1 and
  // forces[1] is attractor 2.
  for (int i = 0; i < 41; ++i) s.attractors[i] = {float(i), 0.0f, 2.0f, 1, 0, 0, 0};
  s.attractors[0].attract_screen = 1;  // adds nothing
  s.attractors[1].hit_this_frame = 1;  // pulse whatever its size
  s.player_count = 3;
  s.players[0] = {1, 1, 5, 0x2 | 0x10 | 0x1};  // appearing but dead
  // The first player that qualifies wins: player 0 is passed over for its extra 0x1 bit, so
  // appear_x is 7 and player 2 is ignored. Blasts work alike, with the first giving x = -3.
  s.players[1] = {7, 8, 5, 0x2 | 0x10};
  s.players[2] = {9, 9, 5, 0x2 | 0x10};
  s.blast_count = 2;
  s.blasts[0] = {-3, -4, 1, 0};
  s.blasts[1] = {30, 40, 1, 0};
  s.bullet_count = 2;
  // This flag keeps the bullet out of the hash, so the single item found there is the bullet at x
  // = 100.
  s.bullets[0] = {0, 0, 0, kFlagNoGridForce};
  s.bullets[1] = {100, 0, 0, 0};
  GridState st{};
  grid_gather_forces(st, hash, s);
  EXPECT_EQ(st.force_count, 32);
  EXPECT_EQ(st.forces[0].x, 1.0f);
  EXPECT_EQ(st.forces[0].strength, attractor_pulse_strength);
  EXPECT_EQ(st.forces[1].strength, (2.0f + 1.0f) * attractor_grid_gain);
  EXPECT_EQ(st.appear_active, 1);
  EXPECT_EQ(st.appear_x, 7.0f);
  EXPECT_EQ(st.blast_active, 1);
  EXPECT_EQ(st.blast_x, -3.0f);
  ASSERT_EQ(hash.item_count, 1);
  EXPECT_EQ(hash.items[0].x, 100.0f);

  ClearSources();
  // Reuses the filled state on purpose: gathering must reset the count and the active flags
  // itself, or old forces would carry over.
  grid_gather_forces(st, hash, s);
  EXPECT_EQ(st.force_count, 0);
  EXPECT_EQ(st.blast_active, 0);
  EXPECT_EQ(st.appear_active, 0);
  spatial_hash_release(hash);
}

// 300 frames of scripted forces: an attractor circling, shots, a marker, a blast now and then.
std::vector<uint8_t> ScriptedRun(int workers) {
  GridFixture grid(workers);
  GridFixture::Reset();
  WorldSources& s = Sources();
  std::vector<uint8_t> out;
  for (int frame = 0; frame < 300; ++frame) {
    ClearSources();
    const float t = static_cast<float>(frame) * 0.05f;
    s.attractor_count = 1;
    s.attractors[0] = {200.0f * std::cos(t), 150.0f * std::sin(t), 1.5f, 1, 0, frame % 40 == 0, 0};
    s.bullet_count = 3;
    for (int b = 0; b < 3; ++b) {
      s.bullets[b] = {-300.0f + 7.0f * frame + 40.0f * b, 20.0f * b, 24.0f, 0};
    }
    s.marker_count = frame % 25 == 0 ? 1 : 0;
    s.markers[0] = {50.0f, -60.0f, 10.0f, 0};
    // Integer division makes this 1 for frames 60 to 119 and 180 to 239, and 0 otherwise. The
    // marker above appears on every 25th frame, starting with frame 0.
    s.blast_count = (frame / 60) % 2;
    s.blasts[0] = {-100.0f, 100.0f, 30.0f, 0};
    grid.Frame(s);
  }
  // The result joins the raw bytes of all points and of every slot's buffers, so comparing two
  // runs compares bits, not rounded values.
  const auto* points = reinterpret_cast<const uint8_t*>(grid_points);
  out.assign(points, points + sizeof(GridPoint) * kGridPointCount);
  for (uint32_t slot = 0; slot < kFrameSlots; ++slot) {
    const D3DVertexBuffer* lines = grid_line_buffers[slot];
    const D3DVertexBuffer* mesh = grid_mesh_buffers[slot];
    out.insert(out.end(), lines->data, lines->data + lines->length);
    out.insert(out.end(), mesh->data, mesh->data + mesh->length);
  }
  return out;
}

TEST(GridDeterminism, ThreeHundredFramesAreBitwiseEqualWhateverTheWorkerCount) {
  const std::vector<uint8_t> one = ScriptedRun(1);
  // Two runs that both produced the same NaN bits would still compare equal, so the baseline is
  // first checked for finite values. The points are global and outlive the run's fixture.
  for (int32_t i = 0; i < kGridPointCount; ++i) {
    const GridPoint& p = grid_points[i];
    ASSERT_TRUE(std::isfinite(p.position[0][0]) && std::isfinite(p.position[1][1])) << i;
  }
  // Four workers own unequal numbers of row bands and steal across them.
  for (int workers : {2, 4, 6}) EXPECT_TRUE(ScriptedRun(workers) == one) << workers << " workers";
}

}  // namespace
}  // namespace title

namespace title {
namespace {

// The floats of this frame's grid line or point buffer.
float* FrameFloats(D3DVertexBuffer* const (&buffers)[kFrameSlots]) {
  return reinterpret_cast<float*>(buffers[grid_frame_index % kFrameSlots]->data);
}

TEST(GridFiniteCheck, ANonFinitePositionOrVertexIsFound) {
  // Each case spoils one value the frame wrote: a position, a line vertex, a point vertex.
  struct Case {
    const char* what;
    // A function rather than a pointer, because the address depends on the parity and frame slot
    // in force after the frame has run.
    float* (*value)();
  };
  const Case cases[] = {
      {"a grid position", [] { return &At(10, 10).position[grid_parity][1]; }},
      {"the last line vertex's edge",
       [] { return &FrameFloats(grid_line_buffers)[kGridLineVertices * 7 - 1]; }},
      {"a point vertex's displacement", [] { return &FrameFloats(grid_mesh_buffers)[7 * 500]; }},
  };
  for (const Case& c : cases) {
    GridFixture grid(1);
    ClearSources();
    grid.Frame(Sources());
    // The check must pass before the value is spoiled, so that the later failure can only come
    // from that one NaN.
    EXPECT_TRUE(world_values_finite()) << c.what;
    float* value = c.value();
    const float kept = *value;
    *value = std::nanf("");
    EXPECT_FALSE(world_values_finite()) << c.what;
    *value = kept;
    GridFixture::Reset();
  }
}

}  // namespace
}  // namespace title
