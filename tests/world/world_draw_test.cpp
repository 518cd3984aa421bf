// The world's draws on a recording device: wall bands, the grid's line layer and the point field.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "runtime/gpu/device_backend.h"
#include "runtime/gpu/gl/gl_device_harness.h"
#include "foundation/random.h"
#include "render/device/renderer_globals.h"
#include "render/frame/frame_globals.h"
#include "render/shaders/shader_program.h"
#include "render/view/views.h"
#include "tests/world/world_test_support.h"
#include "world/arena.h"
#include "world/background_points.h"
#include "world/grid.h"
#include "world/grid_model.h"
#include "world/wall_draw.h"
#include "world/world_tunables.h"

namespace title {
namespace {

// Gives each test a recording device with the shader programs, grid and arena set up on it. The
// world code draws through the global graphics_device, which borrows the device from harness_, and
// the tests read back what was recorded. Globals such as view_zoom and the point field's build cap
// outlive a test, so a test that changes them sets them back itself.
class WorldDrawTest : public ::testing::Test {
 protected:
  // The point field's frames, each buffer's places and twinkle against the library sine.
  void CheckThePointFieldsFrames();
  void SetUp() override {
    prismora::test::world::BuildWorldGlobalsOnce();
    std::string error;
    harness_ = zev::gpu::gl::DeviceHarness::Create(zev::gpu::gl::HarnessBackend::kRecord, 64, 36,
                                                   &error);
    ASSERT_NE(harness_, nullptr) << error;
    graphics_device = harness_->device();
    ASSERT_TRUE(shader_programs_create_all(graphics_device));
    ASSERT_TRUE(grid_start());
    arena_setup();
  }
  void TearDown() override {
    // The programs are released while their device still exists, and the global is cleared before
    // the harness goes, so it never points at a destroyed device.
    shader_programs_release_all();
    graphics_device = nullptr;
    harness_.reset();
  }
  zev::gpu::record::Recording& Rec() { return *harness_->recording(); }
  // Reads the device's current state, not the recording, so it shows what a draw left behind once
  // it returned.
  const zev::gpu::SamplerState& Sampler0() { return graphics_device->state->samplers[0]; }
  std::unique_ptr<zev::gpu::gl::DeviceHarness> harness_;
};

TEST_F(WorldDrawTest, FourWallsGiveOneBlockOfThirtyTwoVerticesInWallOrder) {
  Rec().draws.clear();
  arena_walls_draw(nullptr);
  ASSERT_EQ(Rec().draws.size(), 1u);
  const auto& draw = Rec().draws[0];
  EXPECT_TRUE(draw.is_inline);
  // 4 walls * 2 bands * 4 corners: wall n starts at vertex 8n and its band on the grown outline at
  // 8n + 4.
  ASSERT_EQ(draw.vertex_count, 32u);
  const float X = arena_extent_x;
  const float Y = arena_extent_y;
  // The outline's scale applies to the extent and not to this half-width, so the grown band's
  // outer edge still lies a beyond its own outline.
  const float a = wall_band_half_width;
  // The left wall first: outer vertex 0 beyond it, inner vertex 1 inside.
  EXPECT_FLOAT_EQ(draw.Float(0, 0), -X - a);
  EXPECT_FLOAT_EQ(draw.Float(1, 0), -X + a);
  EXPECT_FLOAT_EQ(draw.Float(0, 12), Y / (span_scale * X));  // sampled a half-height inside
  EXPECT_FLOAT_EQ(draw.Float(1, 12), 0.0f);                  // beyond the wall: clamped
  EXPECT_FLOAT_EQ(draw.Float(0, 24), wall_band_outer_intensity);
  // Then its band on the grown outline.
  EXPECT_FLOAT_EQ(draw.Float(4, 0), wall_outline_scale.value * -X - a);
  // The second wall (top) starts at vertex 8.
  EXPECT_FLOAT_EQ(draw.Float(8, 4), Y + a);
  EXPECT_EQ(Sampler0().texture, nullptr);
  EXPECT_EQ(Sampler0().address_u, D3DTADDRESS_WRAP);
}

TEST_F(WorldDrawTest, AFailedReservationStillRestoresTheSampler) {
  // Holding this reservation open makes the one arena_walls_draw asks for fail, which sends it
  // down its early way out.
  ASSERT_NE(D3DDevice_BeginVertices(graphics_device, D3DPT_QUADLIST, 4, 28), nullptr);
  Rec().draws.clear();
  arena_walls_draw(nullptr);
  EXPECT_EQ(Sampler0().address_u, D3DTADDRESS_WRAP);
  EXPECT_EQ(Sampler0().address_v, D3DTADDRESS_WRAP);
  EXPECT_EQ(Sampler0().texture, nullptr);
  D3DDevice_EndVertices(graphics_device);
}

TEST_F(WorldDrawTest, GridFadeFollowsItsRateAndHidesBelowTheThreshold) {
  grid_fade = 0.0f;
  Rec().draws.clear();
  // Only the draws were cleared, so the recorded lines are compared by their count before and
  // after.
  const size_t lines_before = Rec().lines.size();
  grid_draw(0, nullptr);
  EXPECT_EQ(Rec().lines.size(), lines_before);  // no draw, no state change
  for (int n = 1; n <= 30; ++n) {
    grid_draw(1, nullptr);
    // Each call closes the share grid_fade_rate of the gap to 1, so after n calls (1 - rate)^n of
    // the gap is left. The tolerance covers the float rounding that builds up over 30 steps.
    const double expect = 1.0 - std::pow(1.0 - grid_fade_rate, n);
    ASSERT_NEAR(grid_fade, expect, 1e-5) << n;
  }
  ASSERT_FALSE(Rec().draws.empty());
  EXPECT_EQ(Rec().draws.back().vertex_count, static_cast<uint32_t>(kGridLineVertices));
  EXPECT_EQ(Sampler0().texture, nullptr);
  EXPECT_EQ(Sampler0().address_u, D3DTADDRESS_WRAP);
  const float before = grid_fade;
  // With a target of 0 the same step takes that share off the fade itself.
  grid_draw(0, nullptr);
  EXPECT_FLOAT_EQ(grid_fade, before * (1.0f - grid_fade_rate));
}

TEST_F(WorldDrawTest, ThePointFieldDrawsFourWordsPerPointAndLightsOnlyItsCentreTexel) {
  rng_seed(game_rng, 21);
  // A copy of the generator is moved on by four words per point; comparing the whole state
  // afterwards shows that the start drew exactly that many, so later users of game_rng see an
  // unchanged sequence.
  MtRandom expected = game_rng;
  for (int i = 0; i < 4 * kBackgroundPointCount; ++i) rng_next_u32(expected);
  ASSERT_TRUE(background_points_start());
  EXPECT_EQ(std::memcmp(&expected, &game_rng, sizeof(MtRandom)), 0);
  const D3DTexture* t = background_points_texture;
  for (uint32_t y = 0; y < 3; ++y) {
    // The pitch is in bytes and may exceed three texels, so the row is found before the cast.
    const auto* row = reinterpret_cast<const uint32_t*>(t->data + y * t->pitch);
    for (uint32_t x = 0; x < 3; ++x) {
      EXPECT_EQ(row[x], x == 1 && y == 1 ? 0xFFFFFFFFu : 0u) << x << "," << y;
    }
  }
  background_points_buffer_index = 0;
  background_points_level = 0.0f;
  // A fill steps the index first and then writes, so from 0 the order is 1, 2, 0, and afterwards
  // the index names the buffer just written.
  const int32_t order[3] = {1, 2, 0};
  for (int32_t expect : order) {
    background_points_fill();
    EXPECT_EQ(background_points_buffer_index, expect);
  }
  for (int i = 0; i < 60; ++i) background_points_fill();
  // Compared exactly: the level has to stop at 1 and not merely come near it.
  EXPECT_EQ(background_points_level, 1.0f);
  view_zoom = 0.0f;  // no division by zero
  background_points_fill();
  const auto* v = reinterpret_cast<const float*>(
      background_points_buffers[background_points_buffer_index]->data);
  for (int i = 0; i < 6 * kBackgroundPointCount; ++i) ASSERT_TRUE(std::isfinite(v[i])) << i;
  view_zoom = 1.0f;
}

// Each frame's buffer holds every point's place and its colour from the twinkle's library sine,
// float for float, whichever buffer of the three it is, after a zoom change and after the field
// is laid out anew (its places are written again; a new start keeps the texture and buffers the
// first made, so none is lost), in every vector build this processor can run.
TEST_F(WorldDrawTest, ThePointFieldsBufferHoldsEveryPlaceAndTheTwinkleOfItsFrame) {
  for (PointFieldBuild cap :
       {PointFieldBuild::kWidest, PointFieldBuild::kWide, PointFieldBuild::kPortable}) {
    SCOPED_TRACE(static_cast<int>(cap));
    background_points_build_cap = cap;
    CheckThePointFieldsFrames();
    // A fatal failure inside the helper only returns from the helper. Breaking here instead of
    // returning still lets the cap be reset below.
    if (HasFatalFailure()) break;
  }
  background_points_build_cap = PointFieldBuild::kWidest;
}

// Runs the steps in order, laying the field out anew where a step asks for it, then fills one
// buffer and recomputes each point from background_point_table to compare bytes.
void WorldDrawTest::CheckThePointFieldsFrames() {
  enum class Layout { kKept, kStarted, kTableBuilt };
  struct Step {
    const char* what;
    float zoom;
    Layout layout;
  };
  const Step steps[] = {
      {"the first buffer", 1.0f, Layout::kStarted},
      {"the second", 1.0f, Layout::kKept},
      {"the third", 1.0f, Layout::kKept},
      {"the first again", 1.0f, Layout::kKept},
      {"zoomed out", 0.5f, Layout::kKept},
      {"zoomed in", 3.0f, Layout::kKept},
      {"the table built anew in the same buffers", 1.0f, Layout::kTableBuilt},
      {"and its next buffer", 1.0f, Layout::kKept},
      {"a new start in the same buffers", 1.0f, Layout::kStarted},
  };
  // Reseeding gives each build cap the same sequence of layouts.
  rng_seed(game_rng, 7);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.layout == Layout::kStarted) {
      // The pointers are null before the very first start in the process; after that a start has
      // to return the same objects.
      const D3DTexture* texture = background_points_texture;
      D3DVertexBuffer* buffers[3];
      std::copy(std::begin(background_points_buffers), std::end(background_points_buffers),
                buffers);
      ASSERT_TRUE(background_points_start());
      if (texture != nullptr) {
        EXPECT_EQ(background_points_texture, texture);
      }
      for (int32_t i = 0; i < 3; ++i) {
        if (buffers[i] != nullptr) {
          EXPECT_EQ(background_points_buffers[i], buffers[i]) << i;
        }
      }
    }
    if (step.layout == Layout::kTableBuilt) background_point_table_construct();
    view_zoom = step.zoom;
    background_points_fill();
    // Divided as double and then narrowed, because the comparison below is bit for bit; this is
    // also why the level is read after the fill that changes it.
    const float zoom_factor = static_cast<float>(1.0 / static_cast<double>(step.zoom));
    const float scale = background_points_level * zoom_factor;
    const BackgroundPointField& f = background_point_table;
    const auto* v = reinterpret_cast<const float*>(
        background_points_buffers[background_points_buffer_index]->data);
    for (int32_t i = 0; i < kBackgroundPointCount; ++i) {
      // The product is formed in float and only then widened for the sine; widening first could
      // change the last bit.
      const float s = static_cast<float>(
          std::sin(static_cast<double>(f.phase[i] * points_phase_angle)));
      // Where the sine is 0 only the depth and base terms remain; at 1 or -1 the full (depth + 1)
      // * points_twinkle_gain is added. Squaring makes the twinkle repeat every half period.
      const float b = scale * (s * s * (f.depth[i] + 1.0f) * points_twinkle_gain +
                               f.depth[i] * points_depth_gain + points_twinkle_base);
      const float expected[6] = {f.x[i], f.y[i], f.z[i], b * points_red, b * points_green,
                                 b * points_blue};
      // A vertex is six floats, place then colour, so point i starts at float 6 * i.
      ASSERT_EQ(std::memcmp(v + 6 * i, expected, sizeof expected), 0) << "point " << i;
    }
  }
  view_zoom = 1.0f;
}

}  // namespace
}  // namespace title
