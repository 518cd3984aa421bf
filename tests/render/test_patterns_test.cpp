// Display test patterns on the recording device: line counts, what stays on screen, the values
// that draw nothing, the text page's batches and the game generator left alone; the screen-space
// line drawers' vertices and state.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/gpu/device_backend.h"
#include "tests/render/render_test_support.h"
#include "foundation/random.h"
#include "render/device/render_constants.h"
#include "render/frame/render_targets.h"
#include "render/device/render_tunables.h"
#include "render/shaders/shader_program.h"
#include "render/text/stroke_text.h"
#include "render/frame/test_patterns.h"
#include "render/view/views.h"

namespace prismora::test::render {
namespace {

constexpr float kSceneW = 1280.0f;
constexpr float kSceneH = 720.0f;

class TestPatterns : public RecordedRendererTest {
 protected:
  static void SetUpTestSuite() { title::text_init(); }
  void SetUp() override {
    RecordedRendererTest::SetUp();
    ASSERT_TRUE(title::shader_programs_create_all(device()));
    title::target_width = static_cast<int32_t>(kSceneW);
    title::target_height = static_cast<int32_t>(kSceneH);
    title::rng_seed(title::game_rng, 1234);
    // The layout view of the text page at the registry's defaults.
    title::fov_divisor.value = title::kLevelHigh;
    title::projection_scale.value = title::kLevelHigh;
    title::layout_eye_z.value = title::kLayoutEyeZDefault;
  }
  void TearDown() override {
    title::test_pattern_mode.value = -1;
    title::shader_programs_release_all();
    RecordedRendererTest::TearDown();
  }
  std::vector<const zev::gpu::record::DrawRecord*> LineDraws() const {
    std::vector<const zev::gpu::record::DrawRecord*> out;
    for (const auto& d : recording().draws) {
      if (d.primitive_type == D3DPT_LINELIST) out.push_back(&d);
    }
    return out;
  }
  void Draw(int32_t mode) {
    recording().draws.clear();
    title::test_pattern_mode.value = mode;
    title::test_pattern_draw();
  }
};

// Each line pattern draws its number of lines, one inline pair each, and keeps them inside the
// 1280 x 720 scene surface.
TEST_F(TestPatterns, LinePatternsDrawTheirLineCountsOnScreen) {
  const struct {
    int32_t mode;
    size_t lines;
  } cases[] = {{0, 80}, {1, 1}, {2, 1}, {3, 500}, {4, 96}, {5, 48}, {6, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    Draw(c.mode);
    const auto lines = LineDraws();
    EXPECT_EQ(lines.size(), c.lines);
    EXPECT_EQ(recording().draws.size(), c.lines);
    for (const auto* d : lines) {
      ASSERT_EQ(d->vertex_count, 2u);
      EXPECT_FALSE(d->viewport_enable);
      EXPECT_EQ(d->vertex_shader, title::shader_program_source(title::line_core_program)
                                      .vertex_code.label);
      EXPECT_EQ(d->blend, c.mode == 3 ? 0x01010101u : 0x00010001u);
      for (uint32_t v = 0; v < 2; ++v) {
        EXPECT_GE(d->Float(v, 0), 0.0f);
        EXPECT_LE(d->Float(v, 0), kSceneW);
        EXPECT_GE(d->Float(v, 4), 0.0f);
        EXPECT_LE(d->Float(v, 4), kSceneH);
      }
    }
  }
}

// The brightness ramp rises cell by cell; the hue grid's first row is red-dominant, its second
// yellow, and its columns grow brighter.
TEST_F(TestPatterns, RampsAndHuesFollowRowsAndColumns) {
  Draw(0);
  auto lines = LineDraws();
  ASSERT_EQ(lines.size(), 80u);
  // Lines come in X pairs, cells row by row: the blue channel is the level 8 r + c + 1/2.
  for (size_t cell = 0; cell < 40; ++cell) {
    EXPECT_FLOAT_EQ(lines[2 * cell]->Float(0, 24), static_cast<float>(cell) + 0.5f) << cell;
    EXPECT_FLOAT_EQ(lines[2 * cell + 1]->Float(1, 24), static_cast<float>(cell) + 0.5f) << cell;
  }
  Draw(4);
  lines = LineDraws();
  ASSERT_EQ(lines.size(), 96u);
  // Row 0 column 0: red at level 1, green and blue weak; row 1 column 0: yellow.
  EXPECT_FLOAT_EQ(lines[0]->Float(0, 16), 1.0f);
  EXPECT_FLOAT_EQ(lines[0]->Float(0, 20), title::kFreeLookBoost);
  EXPECT_FLOAT_EQ(lines[16]->Float(0, 20), 1.0f);
  EXPECT_FLOAT_EQ(lines[16]->Float(0, 24), title::kFreeLookBoost);
  // Column 7 of row 0 is at level 1 + 5 x 7.
  EXPECT_FLOAT_EQ(lines[14]->Float(0, 16), 36.0f);
  EXPECT_FLOAT_EQ(lines[14]->Float(0, 28), 36.0f);
  // Hue bars end in the next hue: row 5 wraps to hue 0 (red strong, blue weak).
  Draw(5);
  lines = LineDraws();
  ASSERT_EQ(lines.size(), 48u);
  EXPECT_FLOAT_EQ(lines[40]->Float(1, 16), 1.0f);
  EXPECT_FLOAT_EQ(lines[40]->Float(1, 24), title::kFreeLookBoost);
}

TEST_F(TestPatterns, ValuesOutsideTheRangeDrawNothing) {
  for (int32_t mode : {-1, 8, 9, 1000, -2, -1000}) {
    SCOPED_TRACE(mode);
    Draw(mode);
    EXPECT_TRUE(recording().draws.empty());
  }
}

// Pattern 3 draws from its own generator: the game's stays where it was, and two frames differ.
TEST_F(TestPatterns, RandomLinesLeaveTheGameGeneratorUnchanged) {
  const title::MtRandom before = title::game_rng;
  Draw(3);
  const float first_x = LineDraws()[0]->Float(0, 0);
  Draw(3);
  EXPECT_NE(LineDraws()[0]->Float(0, 0), first_x);
  EXPECT_EQ(std::memcmp(&before, &title::game_rng, sizeof before), 0);
}

// The text page fills and draws the text pair with the curved programs, and leaves both batches
// reset; its '%' is drawn, not taken as a format.
TEST_F(TestPatterns, TextPageDrawsTheTextPairAndLeavesItReset) {
  title::quad_batch_begin(title::text_line_core_batch);  // left open by an earlier page
  Draw(7);
  EXPECT_EQ(title::text_line_core_batch.chunk_count, 0u);
  EXPECT_EQ(title::text_line_halo_batch.chunk_count, 0u);
  EXPECT_EQ(title::text_line_core_batch.chunk_data, nullptr);
  size_t core_vertices = 0;
  size_t halo_draws = 0;
  for (const auto& d : recording().draws) {
    EXPECT_EQ(d.primitive_type, D3DPT_QUADLIST);
    EXPECT_EQ(d.blend, 0x01010101u);
    if (d.pixel_shader ==
        title::shader_program_source(title::curved_line_core_program).pixel_code.label) {
      core_vertices += d.vertex_count;
    } else if (d.pixel_shader ==
               title::shader_program_source(title::curved_line_halo_program).pixel_code.label) {
      ++halo_draws;
    }
  }
  EXPECT_GT(halo_draws, 0u);
  // 36 lines of the test text: every glyph's strokes, the '%' among them, 4 core vertices each.
  const char* text = "THE QUICK BROWN FOX 0123456789 \xC4\xD6\xDC \xC9\xC8\xC7 100%";
  size_t strokes = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    strokes += title::glyph_table[title::glyph_index_map[static_cast<uint8_t>(*c)]].stroke_count;
  }
  EXPECT_EQ(core_vertices, 36 * strokes * 4);
}

struct LineCase {
  const char* label;
  int kind;  // 0 plain, 1 gradient, 2 wide
  uint32_t additive;
  float width;  // the width in force while drawing
};

TEST_F(TestPatterns, LineDrawersWritePixelsColoursAndRestoreTheWidth) {
  const title::Vec4 c0{0.1f, 0.2f, 0.3f, 0.4f};
  const title::Vec4 c1{0.5f, 0.6f, 0.7f, 0.8f};
  const LineCase cases[] = {{"plain opaque", 0, 0, title::kTestLineWidth},
                            {"gradient additive", 1, 1, title::kTestLineWidth},
                            {"wide", 2, 1, 7.0f}};
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.label);
    recording().draws.clear();
    if (c.kind == 0) title::draw_line_2d({1, 2}, {3, 4}, c0, c.additive);
    if (c.kind == 1) title::draw_line_2d_gradient({1, 2}, {3, 4}, c0, c1, c.additive);
    if (c.kind == 2) title::draw_line_2d_wide({1, 2}, {3, 4}, c0, c.additive, 7.0f);
    ASSERT_EQ(recording().draws.size(), 1u);
    const auto& d = recording().draws[0];
    EXPECT_EQ(d.primitive_type, D3DPT_LINELIST);
    EXPECT_TRUE(d.is_inline);
    EXPECT_EQ(d.stride, 32u);
    EXPECT_EQ(d.line_width, c.width);
    EXPECT_EQ(d.blend, c.additive ? 0x01010101u : 0x00010001u);
    const float end_colour[4] = {c.kind == 1 ? c1.x : c0.x, c.kind == 1 ? c1.y : c0.y,
                                 c.kind == 1 ? c1.z : c0.z, c.kind == 1 ? c1.w : c0.w};
    const float expected[2][8] = {{1, 2, 0, 0, c0.x, c0.y, c0.z, c0.w},
                                  {3, 4, 0, 0, end_colour[0], end_colour[1], end_colour[2],
                                   end_colour[3]}};
    for (uint32_t v = 0; v < 2; ++v) {
      for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(d.Float(v, 4 * k), expected[v][k]) << v << k;
    }
    // The identity view: c0..c3 hold the identity matrix.
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(d.vertex_constants[i], i % 5 == 0 ? 1.0f : 0.0f);
    EXPECT_EQ(device()->state->line_width, 1.0f);
  }
}

// y comes from the first word and x from the second, each scaled into [0, amplitude].
TEST(RandomOffset, TakesTwoWordsYFirst) {
  title::MtRandom g{};
  title::rng_seed(g, 99);
  title::MtRandom copy = g;
  const uint32_t u1 = title::rng_next_u32(copy);
  const uint32_t u2 = title::rng_next_u32(copy);
  title::Point2 out{};
  title::random_offset(out, g, 3.0f);
  EXPECT_FLOAT_EQ(out.y, static_cast<float>(u1) * 0x1p-32f * 3.0f);
  EXPECT_FLOAT_EQ(out.x, static_cast<float>(u2) * 0x1p-32f * 3.0f);
  EXPECT_EQ(std::memcmp(&g, &copy, sizeof g), 0);
  EXPECT_GE(out.x, 0.0f);
  EXPECT_LE(out.x, 3.0f);
}

// Draws one pattern on the GL device into the 1280 x 720 back buffer and reads it back.
class TestPatternsOnGl : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    harness_ = zev::gpu::gl::DeviceHarness::Create(zev::gpu::gl::HarnessBackend::kGl, 1280, 720,
                                                   &error);
    ASSERT_NE(harness_, nullptr) << error;
    title::graphics_device = harness_->device();
    ASSERT_TRUE(title::shader_programs_create_all(harness_->device()));
  }
  void TearDown() override {
    title::shader_programs_release_all();
    title::graphics_device = nullptr;
  }
  void Draw(int32_t mode) {
    D3DDevice* d = harness_->device();
    D3DDevice_SetRenderTarget(d, 0, d->state->back_buffer);
    D3DDevice_Clear(d, 0, nullptr, D3DCLEAR_TARGET, 0, 0.0f, 0);
    title::test_pattern_mode.value = mode;
    title::test_pattern_draw();
    title::test_pattern_mode.value = -1;
    ASSERT_TRUE(harness_->ReadBackBuffer(&rgba_));
  }
  float At(int x, int y, int c) const {
    return rgba_[(static_cast<size_t>(y) * 1280 + x) * 4 + c];
  }

  std::unique_ptr<zev::gpu::gl::DeviceHarness> harness_;
  std::vector<float> rgba_;
};

// The hue grid lights its X marks where they are drawn: the crossing of each row's first cell,
// in the row's hue; pixels between cells stay dark.
TEST_F(TestPatternsOnGl, HueGridLightsItsMarks) {
  Draw(4);
  // Row 0 (red) crosses at (75, 75); row 1 (yellow) at (75, 175).
  EXPECT_GT(At(75, 75, 0), 0.5f);
  EXPECT_GT(At(75, 175, 0), 0.5f);
  EXPECT_GT(At(75, 175, 1), 0.5f);
  EXPECT_EQ(At(120, 75, 0), 0.0f);  // between the first and second cell
}

// The brightness grid's first mark runs from (50, 50) to (100, 100) and back across: its strokes
// are the test line width across, so a row cuts the falling stroke in more than one pixel.
TEST_F(TestPatternsOnGl, BrightnessGridStrokesAreWiderThanOnePixel) {
  Draw(0);
  EXPECT_GT(At(75, 75, 2), 0.0f);
  int lit = 0;
  for (int x = 54; x < 67; ++x) lit += At(x, 60, 2) > 0.0f ? 1 : 0;
  EXPECT_GE(lit, 2);
  EXPECT_LE(lit, 3);
  EXPECT_EQ(At(120, 75, 2), 0.0f);  // between the first and second cell
}

}  // namespace
}  // namespace prismora::test::render
