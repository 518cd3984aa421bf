/*
 * Draws one of eight test pictures, picked by test_pattern_mode, into whatever target is bound;
 * other modes draw nothing. The line pictures all end in line_2d, which sets its own width, blend
 * and shader for each line, so they need no set-up from the caller. The text page instead collects
 * quads in a core and a halo batch and draws them once both are closed. The random picture keeps
 * its generator between frames, while the others are worked out afresh from row and column
 * numbers.
 */
#include "render/frame/test_patterns.h"

#include "runtime/gpu/device.h"
#include "render/batch/blend_presets.h"
#include "render/frame/frame_globals.h"
#include "render/batch/fullscreen_quad.h"
#include "render/batch/quad_batch.h"
#include "render/device/render_constants.h"
#include "render/frame/render_targets.h"
#include "render/device/render_tunables.h"
#include "render/shaders/shader_program.h"
#include "render/text/stroke_text.h"
#include "render/view/views.h"

namespace title {

MtRandom test_pattern_random;

namespace {

// Set by the first random picture, so later frames carry on the sequence instead of repeating it.
// The lines therefore change from frame to frame.
bool test_pattern_random_seeded = false;

// The page of pattern 7: every glyph class the texts use, and a '%' that must show as it is.
constexpr const char* kTestText = "THE QUICK BROWN FOX 0123456789 \xC4\xD6\xDC \xC9\xC8\xC7 100%";

constexpr int32_t kGridColumns = 8;
constexpr int32_t kRampRows = 5;
constexpr int32_t kHueRows = 6;
constexpr int32_t kRandomLines = 500;
constexpr float kLevelStep = 5.0f;  // level added per column of the hue and grey ramps

// The six hues; hue 6 is hue 0 again.
constexpr float kHues[6][3] = {
    {kLevelHigh, kFreeLookBoost, kFreeLookBoost}, {kLevelHigh, kLevelHigh, kFreeLookBoost},
    {kFreeLookBoost, kLevelHigh, kFreeLookBoost}, {kFreeLookBoost, kLevelHigh, kLevelHigh},
    {kFreeLookBoost, kFreeLookBoost, kLevelHigh}, {kLevelHigh, kFreeLookBoost, kLevelHigh},
};

Vec4 hue(int32_t h, float level) {
  // The remainder makes hue 6 wrap to hue 0, which hue_bars relies on for its last row. A negative
  // index would read before the table. The level scales the colour and is also stored as alpha.
  const float* c = kHues[h % 6];
  return {level * c[0], level * c[1], level * c[2], level};
}

Vec4 colour_of(const float (&c)[4]) { return {c[0], c[1], c[2], c[3]}; }

void line_2d(const Point2& p0, const Point2& p1, const Vec4& c0, const Vec4& c1,
             uint32_t additive, float width) {
  D3DDevice_SetRenderState_LineWidth(graphics_device, width);
  D3DDevice_SetBlendState(graphics_device, 0, additive != 0 ? kBlendAdditive : kBlendOpaque);
  shader_program_bind_index(graphics_device, line_core_program);
  shader_constants_set_identity();
  void* block = D3DDevice_BeginVertices(graphics_device, D3DPT_LINELIST, 2, sizeof(LineVertex));
  // Without vertex space the line is dropped, and EndVertices is skipped because no block was
  // begun.
  if (block != nullptr) {
    auto* v = static_cast<LineVertex*>(block);
    v[0] = {p0.x, p0.y, kLevelLow, kLevelLow, c0.x, c0.y, c0.z, c0.w};
    v[1] = {p1.x, p1.y, kLevelLow, kLevelLow, c1.x, c1.y, c1.z, c1.w};
    D3DDevice_EndVertices(graphics_device);
  }
  // Line width is device state that outlasts the call, so it goes back to kLevelHigh even when the
  // line was dropped. The blend preset and shader stay as set here.
  D3DDevice_SetRenderState_LineWidth(graphics_device, kLevelHigh);
}

// Two crossing lines over the cell from (x1, y1) to (x2, y2).
void x_mark(float x1, float y1, float x2, float y2, const Vec4& colour) {
  draw_line_2d({x2, y2}, {x1, y1}, colour, 0);
  draw_line_2d({x1, y2}, {x2, y1}, colour, 0);
}

// Both edges move by the same pitch, so each cell is kLayoutRangeMax - kCellStart wide whatever
// its column.
float cell_first_x(int32_t c) { return kCellStart + static_cast<float>(c) * kCellPitch; }
float cell_second_x(int32_t c) { return kLayoutRangeMax + static_cast<float>(c) * kCellPitch; }

void brightness_grid() {
  for (int32_t r = 0; r < kRampRows; ++r) {
    // Rows are kCellStart apart, so row r starts at (r + 1) x kCellStart.
    const float y1 = kCellStart + static_cast<float>(r) * kCellStart;
    const float y2 = kLayoutRangeMax + static_cast<float>(r) * kCellStart;
    for (int32_t c = 0; c < kGridColumns; ++c) {
      Vec4 colour{};
      // Numbers the cells 0 to 39 in reading order; row 2, column 3 gets 19 + kTextHalf. The 8 is
      // the column count and has to follow kGridColumns if that changes.
      intensity_colour(colour, static_cast<float>(8 * r + c) + kTextHalf);
      x_mark(cell_first_x(c), y1, cell_second_x(c), y2, colour);
    }
  }
}

void random_lines() {
  if (!test_pattern_random_seeded) {
    rng_seed(test_pattern_random, kTestPatternSeed);
    test_pattern_random_seeded = true;
  }
  const float w = static_cast<float>(target_width);
  const float h = static_cast<float>(target_height);
  const Vec4 colour = colour_of(kRandomLineColour);
  for (int32_t i = 0; i < kRandomLines; ++i) {
    Point2 o1{};
    Point2 o2{};
    // Each line takes four numbers from the generator, two per point, so one frame uses 2000.
    // Swapping these calls would swap the line's ends.
    random_offset(o1, test_pattern_random, kLevelHigh);
    random_offset(o2, test_pattern_random, kLevelHigh);
    // Additive blending makes crossings brighter than the single lines.
    draw_line_2d({w * o2.x, h * o2.y}, {w * o1.x, h * o1.y}, colour, 1);
  }
}

void hue_grid() {
  for (int32_t r = 0; r < kHueRows; ++r) {
    const float y1 = kCellStart + static_cast<float>(r) * kLayoutRangeMax;
    const float y2 = kLayoutRangeMax + static_cast<float>(r) * kLayoutRangeMax;
    for (int32_t c = 0; c < kGridColumns; ++c) {
      // The level climbs by 5 per column, from kLevelHigh in column 0 to kLevelHigh + 35 in column
      // 7.
      x_mark(cell_first_x(c), y1, cell_second_x(c), y2,
             hue(r, kLevelHigh + kLevelStep * static_cast<float>(c)));
    }
  }
}

void hue_bars() {
  for (int32_t r = 0; r < kHueRows; ++r) {
    const float row = static_cast<float>(r) * kLayoutRangeMax;
    for (int32_t c = 0; c < kGridColumns; ++c) {
      const float x = cell_second_x(c);
      const float v = kLevelHigh + kLevelStep * static_cast<float>(c);
      // Each bar ends in the hue that the next row's bar starts with, and row 5 runs from hue 5
      // back to hue 0, closing the circle.
      draw_line_2d_gradient({x, kLayoutRangeMax + row}, {x, kHueBarEnd + row}, hue(r, v),
                            hue(r + 1, v), 0);
    }
  }
}

void grey_bars() {
  for (int32_t c = 0; c < kGridColumns; ++c) {
    const float x = cell_second_x(c);
    const float v = kLevelHigh + kLevelStep * static_cast<float>(c);
    // The dark end has alpha kLevelHigh, while the bright end carries its level in all four
    // channels, for example kLevelHigh + 15 in column 3.
    draw_line_2d_gradient({x, kLayoutRangeMax}, {x, kGreyBarEnd},
                          {kLevelLow, kLevelLow, kLevelLow, kLevelHigh}, {v, v, v, v}, 0);
  }
}

void text_page() {
  quad_batch_reset(text_line_core_batch);
  quad_batch_reset(text_line_halo_batch);
  quad_batch_begin(text_line_core_batch);
  quad_batch_begin(text_line_halo_batch);
  for (int32_t i = 0; i < kTestTextLines; ++i) {
    const float y = kTestTextTop + static_cast<float>(i) * kTestTextStep;
    // The text is data: it goes through "%s" so a '%' in it shows as it is.
    text_printf_centred(kTestTextCentreX, y, kTestTextScaleX, kTestTextScaleY,
                        hue(i % 6, static_cast<float>(i / 6) + kTextHalf), "%s", kTestText);
  }
  quad_batch_end(text_line_halo_batch);
  quad_batch_end(text_line_core_batch);

  // The blend preset and layout constants are set once and serve both draws; only the program
  // changes between core and halo.
  shader_program_bind_index(graphics_device, curved_line_core_program);
  D3DDevice_SetBlendState(graphics_device, 0, kBlendAdditive);
  shader_constants_set_layout();
  quad_batch_draw_32(text_line_core_batch);
  shader_program_bind_index(graphics_device, curved_line_halo_program);
  quad_batch_draw_32(text_line_halo_batch);
  shader_program_bind_index(graphics_device, curved_line_core_program);

  // The page's quads must not stay behind, or a later draw of these batches could show them again.
  quad_batch_reset(text_line_core_batch);
  quad_batch_reset(text_line_halo_batch);
}

}  // namespace

void test_pattern_draw() {
  switch (test_pattern_mode.value) {
    case 0:
      brightness_grid();
      break;
    case 1:
      draw_line_2d_gradient({kRampStartX, kRampY}, {kRampEndX, kRampY},
                            {kLevelLow, kLevelLow, kLevelLow, kLevelLow},
                            {kTextHalf, kFreeLookBoost, kLevelHigh, kLevelLow}, 0);
      break;
    case 2:
      draw_line_2d({kLevelLow, kLevelLow}, {kDiagonalEndX, kDiagonalEndY},
                   colour_of(kDiagonalColour), 0);
      break;
    case 3:
      random_lines();
      break;
    case 4:
      hue_grid();
      break;
    case 5:
      hue_bars();
      break;
    case 6:
      grey_bars();
      break;
    case 7:
      text_page();
      break;
    default:
      break;
  }
}

void draw_line_2d(const Point2& p0, const Point2& p1, const Vec4& colour, uint32_t additive) {
  line_2d(p0, p1, colour, colour, additive, kTestLineWidth);
}

void draw_line_2d_gradient(const Point2& p0, const Point2& p1, const Vec4& colour0,
                           const Vec4& colour1, uint32_t additive) {
  line_2d(p0, p1, colour0, colour1, additive, kTestLineWidth);
}

void draw_line_2d_wide(const Point2& p0, const Point2& p1, const Vec4& colour, uint32_t additive,
                       float width) {
  line_2d(p0, p1, colour, colour, additive, width);
}

void random_offset(Point2& out, MtRandom& generator, float amplitude) {
  // Two separate statements fix the order of the draws: the first number becomes y and the second
  // x. Inside one expression the order could be left to the compiler, and a given seed would no
  // longer promise the same picture.
  const uint32_t u1 = rng_next_u32(generator);
  const uint32_t u2 = rng_next_u32(generator);
  // The conversion to float rounds: 4294967295 becomes 4294967296, so the upper end of the range
  // can itself be reached.
  out.y = (static_cast<float>(u1) * kRandomUnit) * amplitude;
  out.x = amplitude * (static_cast<float>(u2) * kRandomUnit);
}

}  // namespace title
