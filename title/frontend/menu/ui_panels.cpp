/*
 * Builds the vertices of panels, dark fills and scroll bars and appends them to the renderer's
 * batches. A panel request goes from ui_draw_panel, which packs everything the look depends on
 * into a key, to panel_cache_draw, which either replays kept vertices or calls draw_panel back
 * with the request as its context. The grid weight is shared state: PanelGridWeight lowers it for
 * a scope, and draw_panel and the key both read it. Fill quads and scroll bars skip the cache when
 * called directly.
 */
#include "frontend/menu/ui_panels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "frontend/menu/frontend_colours.h"
#include "foundation/saturating_convert.h"
#include "frontend/menu/menu_state.h"
#include "frontend/menu/panel_cache.h"
#include "flow/session_input.h"
#include "render/batch/quad_batch.h"
#include "render/batch/wide_lines.h"

namespace title {

namespace {

// Edges are brightest at the screen's centre and lose half their brightness by its sides.
constexpr float PANEL_SHADE_CENTRE_X = 320.0f;
constexpr float PANEL_SHADE_PEAK = 1.0f;
constexpr float PANEL_SHADE_SLOPE = 0.5f / 320.0f;
constexpr float PANEL_GRID_RGB_SCALE = 0.35f;
constexpr float PANEL_GRID_ALPHA_SCALE = 0.5f;
constexpr float FILL_RGB_SCALE = 1.0f;
constexpr int32_t kPanelCell = 10;  // the grid's cell size; the column and row counts use it
// Scroll bar: the gap in units between thumb and track, the snap distance in rows, and the
// thumb's minimum length as a fraction of the bar for very long lists.
constexpr float SCROLL_GAP = 4.0f;
constexpr float SCROLL_SNAP_ROWS = 0.5f;
constexpr float SCROLL_SMALL_THUMB = 0.05f;
constexpr double SCROLL_MIN_THUMB = 0.05;

// The factor is not clamped: it is 1 at x = 320, 0.5 at x = 0 or 640, 0 at x = 960 and negative
// beyond that.
Vec4 EdgeAt(const Vec4& faded, float x) {
  return vec4_scaled(faded,
                     PANEL_SHADE_PEAK - PANEL_SHADE_SLOPE * std::fabs(x - PANEL_SHADE_CENTRE_X));
}

// Truncation toward zero that never overflows (NaN and out-of-range widths give no columns).
int32_t TruncToInt(float v) { return float_to_int32_saturating(v); }

PanelObserver panel_observer = nullptr;
float panel_grid_weight = 1.0f;

}  // namespace

// The smaller weight wins, so a holder of 0.5 inside one of 0.2 leaves 0.2 in force. Holders must
// end in the reverse order of their creation, as scopes do, because each puts back the weight it
// found.
PanelGridWeight::PanelGridWeight(float weight) : previous_(panel_grid_weight) {
  panel_grid_weight = std::min(previous_, weight);
}

PanelGridWeight::~PanelGridWeight() { panel_grid_weight = previous_; }

void ui_set_panel_observer(PanelObserver observer) { panel_observer = observer; }

namespace {

// Borrows the caller's colour, so it is valid only during the ui_draw_panel call; the cache stores
// the key and never this context.
struct PanelCall {
  float x0, y0, x1, y1;
  const Vec4* colour;
  uint32_t flags;
};

// Whatever this reads must also be in the key built by ui_draw_panel. A value left out of the key
// could change while the cache went on replaying the old vertices.
void draw_panel(const void* context) {
  const auto& [x0, y0, x1, y1, colour, flags] = *static_cast<const PanelCall*>(context);
  const Vec4 faded = vec4_scaled(*colour, session_menu_fade());
  // The weight dims only red, green and blue: at 0.2 they are scaled by 0.35 * 0.2 = 0.07, while
  // alpha stays at half.
  const float grid_rgb = PANEL_GRID_RGB_SCALE * panel_grid_weight;
  const Vec4 grid{faded.x * grid_rgb, faded.y * grid_rgb, faded.z * grid_rgb,
                  faded.w * PANEL_GRID_ALPHA_SCALE};
  const float w = x1 - x0;
  const float h = y1 - y0;
  const int32_t W = TruncToInt(w);
  const int32_t H = TruncToInt(h);
  // Division truncates toward zero, so a width of -9 still gives one column and -10 gives none.
  // INT32_MAX marks a saturated width, which would otherwise ask for over 200 million columns.
  if (W / kPanelCell >= 0 && W != INT32_MAX) {
    // The extra column keeps cells at or under 10 units: a width of 95 gives 10 columns of 9.5,
    // and 100 gives 11 of about 9.09.
    const int32_t n = W / kPanelCell + 1;
    const int32_t m = H / kPanelCell + 1;
    for (int32_t i = 0; i < n; ++i) {
      // Both sides come from the same formula, so the right side of one column is exactly the left
      // side of the next and no gap opens between fills.
      const float xa = x0 + w * (float(i) / float(n));
      const float xb = x0 + w * (float(i + 1) / float(n));
      const Vec4 ea = EdgeAt(faded, xa);
      const Vec4 eb = EdgeAt(faded, xb);
      if ((flags & PANEL_NO_TOP) == 0) draw_wide_line_c(xa, y0, xb, y0, ea, eb);
      if ((flags & PANEL_NO_BOTTOM) == 0) draw_wide_line_c(xa, y1, xb, y1, ea, eb);
      // Skips the grid along with the fill; the top and bottom edge pieces of this column are
      // already drawn.
      if ((flags & PANEL_NO_FILL) != 0) continue;
      ui_draw_dark_fill(xa, y0, xb, y1);
      // A grid held at no weight adds no light: its lines are not drawn at all.
      if ((flags & PANEL_NO_GRID) != 0 || !(panel_grid_weight > 0.0f)) continue;
      draw_wide_line_c(xa, y0, xa, y1, grid, grid);
      if (H >= kPanelCell) {
        for (int32_t j = 1; j < m; ++j) {
          const float y = y0 + h * (float(j) / float(m));
          draw_wide_line_c(xa, y, xb, y, grid, grid);
        }
      }
    }
  }
  // The outline is drawn outside the column test, so a panel too narrow for columns still gets its
  // edges.
  const Vec4 e0 = EdgeAt(faded, x0);
  const Vec4 e1 = EdgeAt(faded, x1);
  if ((flags & PANEL_NO_TOP) == 0) draw_wide_line_d(x0, y0, x1, y0, e0, e1);
  if ((flags & PANEL_NO_BOTTOM) == 0) draw_wide_line_d(x0, y1, x1, y1, e0, e1);
  if ((flags & PANEL_NO_LEFT) == 0) draw_wide_line_b(x0, y0, x0, y1, e0, e0);
  if ((flags & PANEL_NO_RIGHT) == 0) draw_wide_line_b(x1, y0, x1, y1, e1, e1);
}

}  // namespace

// The lines' look (width, offset) and the fade and grid weight are read at draw time: they are
// part of the key, so a panel drawn under another look is drawn afresh.
void ui_draw_panel(float x0, float y0, float x1, float y1, const Vec4* colour, uint32_t flags) {
  // Runs before the cache, so the observer also hears of panels that are replayed rather than
  // drawn.
  if (panel_observer != nullptr) panel_observer(x0, y0, x1, y1, colour, flags);
  // The colour goes in by value, not by address, so changing the colour behind the same pointer
  // gives a new key.
  const float numbers[] = {x0,
                           y0,
                           x1,
                           y1,
                           colour->x,
                           colour->y,
                           colour->z,
                           colour->w,
                           session_menu_fade(),
                           panel_grid_weight,
                           overlay_offset_x.value,
                           overlay_offset_y.value,
                           wide_line_width.value,
                           wide_line_width_scale};
  PanelCacheKey key;
  // Fourteen floats and the flags fill the 15 words exactly. The key starts uninitialised and is
  // compared bytewise, so a word left unset would make equal panels differ.
  static_assert(std::size(numbers) + 1 == std::size(key.bits));
  for (size_t i = 0; i < std::size(numbers); ++i) key.bits[i] = std::bit_cast<uint32_t>(numbers[i]);
  key.bits[std::size(numbers)] = flags;
  const PanelCall call{x0, y0, x1, y1, colour, flags};
  panel_cache_draw(key, draw_panel, &call);
}

void ui_draw_panel_std(float y0, float y1) {
  ui_draw_panel(UI_K0, y0, STD_PANEL_RIGHT_X, y1, frontend_colour(kColourPanel),
                PANEL_NO_LEFT | PANEL_NO_RIGHT);
}

void ui_draw_fill_quad(float x0, float y0, float x1, float y1, const Vec4* colour_left,
                       const Vec4* colour_right) {
  // The cache counts on fills being reserved four vertices at a time when it splits a replay over
  // two chunks. A failed reservation drops the quad.
  LineVertex* v = quad_batch_reserve(panel_fill_batch, 4);
  if (v == nullptr) return;
  const float ox = overlay_offset_x.value;
  const float oy = overlay_offset_y.value;
  const float xs[4] = {x0, x1, x1, x0};
  const float ys[4] = {y0, y0, y1, y1};
  for (int k = 0; k < 4; ++k) {
    // Corners run top left, top right, bottom right, bottom left, so 0 and 3 are the left pair.
    const Vec4& c = (k == 0 || k == 3) ? *colour_left : *colour_right;
    v[k] = LineVertex{xs[k] + ox, ys[k] + oy, UI_K0, UI_K0,
                      c.x * FILL_RGB_SCALE, c.y * FILL_RGB_SCALE, c.z * FILL_RGB_SCALE, c.w};
  }
}

void ui_draw_dark_fill(float x0, float y0, float x1, float y1, int halvings) {
  const Vec4 fill{UI_K0, UI_K0, UI_K0, UI_K1};
  // Zero or fewer halvings draw nothing.
  for (int i = 0; i < halvings; ++i) ui_draw_fill_quad(x0, y0, x1, y1, &fill, &fill);
}

void ui_draw_scrollbar(float x, float y_top, float y_bottom, float first, float total,
                       float visible, const Vec4* thumb_colour, const Vec4* track_colour,
                       const Vec4* idle_colour) {
  // Written as a negation so that a NaN count also ends here, with the idle line.
  if (!(total > visible)) {
    draw_wide_line(x, y_top, x, y_bottom, *idle_colour);
    return;
  }
  // Positions below are fractions of the bar. For 200 units and 10 of 50 rows, a row is 0.02, the
  // gap 0.02, the snap distance 0.01 and the thumb 0.2.
  const float len = y_bottom - y_top;
  const float u = UI_K1 / total;
  const float step = SCROLL_GAP / len;
  const float tol = SCROLL_SNAP_ROWS * u;
  const float v = clamp_unit(visible * u);
  const float p = clamp_unit(first * u);
  const float S = v >= UI_K1 ? float(UI_CEILING) : v <= SCROLL_SMALL_THUMB ? float(SCROLL_MIN_THUMB) : v;
  float start = p;
  float end = p + S;
  float gap_top = SCROLL_GAP;
  float gap_bottom = SCROLL_GAP;
  if (p < tol) {
    start = UI_K0;
    end = S;
    gap_top = UI_K0;
  } else if (p - step < tol) {
    start = clamp_unit(step);
    end = clamp_unit(S + step);
  }
  // Tested after the top, so the bottom end wins when both apply. It uses the true share v, not
  // the lengthened S, so the snap follows the rows.
  if (UI_K1 - (v + p) < tol) {
    start = UI_K1 - S;
    end = UI_K1;
    gap_bottom = UI_K0;
  } else if ((UI_K1 - end) - step < tol) {
    // Also catches a lengthened thumb running past the end: with 10 of 1000 rows from row 970, p +
    // S is 0.97 + 0.05 = 1.02.
    end = clamp_unit(UI_K1 - step);
    start = clamp_unit((UI_K1 - S) - step);
  }
  // The fractions apply to the length left without the gaps. In the example above with first = 20,
  // L is 192 and the thumb runs from 80.8 to 119.2, between tracks ending at 76.8 and starting at
  // 123.2.
  const float L = len - (gap_top + gap_bottom);
  const float ys = y_top + (L * start + gap_top);
  const float ye = y_top + ((L * end + gap_bottom) + gap_top);
  draw_wide_line(x, y_top, x, ys - gap_top, *track_colour);
  draw_wide_line(x, ys, x, ye - gap_bottom, *thumb_colour);
  draw_wide_line(x, ye, x, y_bottom, *track_colour);
}

}  // namespace title
