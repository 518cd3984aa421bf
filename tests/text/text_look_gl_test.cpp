// The stroke font on the real GL device: a line of accented capitals lights pixels only inside
// its measured box (grown by one half width), and its accents sit above their own letters.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/render/render_test_support.h"
#include "render/batch/blend_presets.h"
#include "render/device/render_constants.h"
#include "render/device/renderer_globals.h"
#include "render/shaders/shader_program.h"
#include "render/text/stroke_text.h"
#include "render/batch/wide_lines.h"

namespace prismora::test::text {
namespace {


constexpr uint32_t kWidth = 400;
constexpr uint32_t kHeight = 80;
// Brighter than one step of an 8-bit channel: visibly lit.
constexpr float kLit = 1.5f / 255.0f;

// A column range [left, right] in pixels.
struct Span {
  float left, right;
  bool Holds(float x) const { return x >= left && x <= right; }
};

TEST(TextLook, AccentedLineStaysInItsBoxWithAccentsAboveTheirLetters) {
  std::string error;
  auto harness = zev::gpu::gl::DeviceHarness::Create(zev::gpu::gl::HarnessBackend::kGl, kWidth,
                                                     kHeight, &error);
  ASSERT_NE(harness, nullptr) << error;
  D3DDevice* d = harness->device();
  title::graphics_device = d;
  ASSERT_TRUE(title::vertex_ring_create());
  title::text_init();

  // "ÄÖÜ ÉÈÇ ÑÀ Œ 0123" in Windows-1252.
  const std::string text = "\xC4\xD6\xDC \xC9\xC8\xC7 \xD1\xC0 \x8C 0123";
  const std::string accented_above = "\xC4\xD6\xDC\xC9\xC8\xD1\xC0";
  const uint8_t cedilla = 0xC7;
  const float x0 = 16, y0 = 24, sx = 28, sy = 28;
  title::renderer_globals_reset();  // the wide lines as the registry starts them
  title::wide_line_width_scale = title::kLevelHigh;
  const float h = title::wide_line_width.value * title::kWideHalfFactor;

  // The pen span of every character, and the reach of its strokes above and below the line.
  std::vector<Span> columns;
  float top = 0, bottom = 1;
  {
    uint32_t state = 0;
    float pen = x0;
    for (size_t i = 0; i < text.size(); ++i) {
      const auto c = static_cast<uint8_t>(text[i]);
      const title::Glyph& g = title::glyph_table[title::glyph_index_map[c]];
      columns.push_back({pen, pen + g.advance * sx});
      for (int k = 0; k < g.stroke_count; ++k) {
        top = std::min({top, g.strokes[k].y0, g.strokes[k].y1});
        bottom = std::max({bottom, g.strokes[k].y0, g.strokes[k].y1});
      }
      const auto next = static_cast<uint8_t>(i + 1 < text.size() ? text[i + 1] : 0);
      pen += title::text_char_advance(c, next, state) * sx;
    }
  }
  ASSERT_LT(top, 0.0f) << "the accents reach above the capital line";
  const float measured = title::text_measure(text.c_str()) * sx;

  {
    // The text pair's own programs (falloff across the core, caps fading by alpha), under a
    // transform from pixels to clip space, blended additively.
    title::ShaderProgram core{}, halo{};
    for (auto [program, index] : {std::pair{&core, title::line_core_program},
                                  std::pair{&halo, title::line_halo_program}}) {
      const title::ShaderProgramSource& source = title::shader_program_source(index);
      ASSERT_EQ(title::shader_program_create(d, *program, source.elements, &source.vertex_code,
                                             &source.pixel_code, source.stride),
                1u);
    }
    const float to_clip[16] = {2.0f / kWidth, 0, 0, -1, 0, -2.0f / kHeight, 0, 1,
                               0, 0, 0, 0, 0, 0, 0, 1};
    D3DDevice_SetVertexShaderConstantF(d, 0, to_clip, 4);
    D3DDevice_SetRenderTarget(d, 0, d->state->back_buffer);
    D3DDevice_Clear(d, 0, nullptr, 15, 0, 0.0f, 0);
    title::blend_additive();
    for (title::QuadBatch* b : {&title::text_line_core_batch, &title::text_line_halo_batch}) {
      title::quad_batch_reset(*b);
      title::quad_batch_begin(*b);
    }
    title::text_printf(x0, y0, sx, sy, {1, 1, 1, 1}, "%s", text.c_str());
    title::shader_program_bind(d, core);
    title::quad_batch_end(title::text_line_core_batch);
    title::quad_batch_draw_32(title::text_line_core_batch);
    title::shader_program_bind(d, halo);
    title::quad_batch_end(title::text_line_halo_batch);
    title::quad_batch_draw_32(title::text_line_halo_batch);
    title::shader_program_release(core);
    title::shader_program_release(halo);
  }
  std::vector<float> rgba;
  ASSERT_TRUE(harness->ReadBackBuffer(&rgba));

  const float box_left = x0 - h, box_right = x0 + measured + h;
  const float box_top = y0 + top * sy - h, box_bottom = y0 + bottom * sy + h;
  const float cap_line = y0 - h, baseline = y0 + sy + h;
  auto in_any = [&](const std::string& chars, float x) {
    for (size_t i = 0; i < text.size(); ++i) {
      if (chars.find(text[i]) == std::string::npos) continue;
      if (Span{columns[i].left - h, columns[i].right + h}.Holds(x)) return true;
    }
    return false;
  };
  size_t lit = 0, outside = 0, stray_above = 0, stray_below = 0;
  std::vector<size_t> above_per_char(text.size(), 0);
  size_t below_cedilla = 0;
  for (uint32_t py = 0; py < kHeight; ++py) {
    for (uint32_t px = 0; px < kWidth; ++px) {
      if (rgba[(static_cast<size_t>(py) * kWidth + px) * 4] < kLit) continue;
      ++lit;
      // Pixel centres: a lit pixel's centre lies inside some covered quad.
      const float cx = px + 0.5f, cy = py + 0.5f;
      if (cx < box_left || cx > box_right || cy < box_top || cy > box_bottom) ++outside;
      if (cy < cap_line) {
        if (!in_any(accented_above, cx)) ++stray_above;
        for (size_t i = 0; i < text.size(); ++i) {
          if (columns[i].Holds(cx)) ++above_per_char[i];
        }
      }
      if (cy > baseline) {
        if (!in_any(std::string(1, static_cast<char>(cedilla)), cx)) ++stray_below;
        if (in_any(std::string(1, static_cast<char>(cedilla)), cx)) ++below_cedilla;
      }
    }
  }
  EXPECT_GT(lit, 500u) << "the text is drawn";
  EXPECT_EQ(outside, 0u) << "lit pixels outside the measured box";
  EXPECT_EQ(stray_above, 0u) << "marks above the line away from the accented letters";
  EXPECT_EQ(stray_below, 0u) << "marks below the line away from the cedilla";
  EXPECT_GT(below_cedilla, 0u) << "the cedilla hangs below its letter";
  for (size_t i = 0; i < text.size(); ++i) {
    if (accented_above.find(text[i]) != std::string::npos) {
      EXPECT_GT(above_per_char[i], 0u) << "no accent above character " << i;
    }
  }

  for (title::QuadBatch* b : title::global_quad_batches) title::quad_batch_reset(*b);
  title::vertex_ring_destroy();
  title::graphics_device = nullptr;
}

}  // namespace
}  // namespace prismora::test::text
