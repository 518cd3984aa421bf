// The front end's framed areas: a panel is a black fill (under a minimum blend, so it darkens
// what lies behind) with a grid of cells of about 10 units, outlined by glowing edges that are
// brightest at one vertical line of the screen; the scroll bar shows a list's window. Each call
// only appends to the renderer's per-frame batches.
#pragma once

#include <cstdint>

#include "foundation/vector_types.h"

namespace title {

// Panel flags.
inline constexpr uint32_t PANEL_NO_FILL = 1;  // no fill and no grid
inline constexpr uint32_t PANEL_NO_LEFT = 2;
inline constexpr uint32_t PANEL_NO_RIGHT = 4;
inline constexpr uint32_t PANEL_NO_TOP = 8;
inline constexpr uint32_t PANEL_NO_BOTTOM = 16;
inline constexpr uint32_t PANEL_NO_GRID = 32;  // the fill stays

// Values that replace a fraction at or below zero and at or above one.
inline constexpr double UI_FLOOR = 0.0;
inline constexpr double UI_CEILING = 1.0;
// A fraction kept in 0..1: at or below zero UI_FLOOR, at or above one UI_CEILING, else itself
// (NaN stays NaN).
inline float clamp_unit(float r) {
  if (r - 1.0f >= 0) return float(UI_CEILING);
  if (r <= 0) return float(UI_FLOOR);
  return r;
}

// Right edge of the standard band: the screen's width in layout units (640 x 360).
inline constexpr float STD_PANEL_RIGHT_X = 640.0f;
// The screen's height in layout units.
inline constexpr float kLayoutScreenBottomY = 360.0f;

// A panel over (x0, y0)..(x1, y1), y downwards. Edges and grid are multiplied by the fade level
// and shaded by their distance from the shading centre (unclamped); the fill is not. Columns
// and rows are w / 10 + 1 and h / 10 + 1 (truncated); no columns once w is -10 or less. The grid
// is also multiplied by the panel grid weight (below).
void ui_draw_panel(float x0, float y0, float x1, float y1, const Vec4* colour, uint32_t flags);
// The weight of the panels' grid (red, green and blue; 1 unless a page lowers it). A page of rows
// over stacked full-width panels holds a lower weight while it draws, so the grids under its rows
// stay a texture and the rows read; the previous weight comes back when the holder ends. A
// holder never raises the weight: a page of rows over a paused game keeps the pause's weight.
// The weight of a page of rows: such pages stack full-width panels over their band, so two grids
// of slightly different pitch lie under every row; at the usual weight they read as a bright,
// busy net that the rows fight. A fifth of it keeps the net a faint texture: through the
// display's gamma (a square root) that shows about half as bright.
inline constexpr float kRowsPanelGridWeight = 0.2f;
class PanelGridWeight {
 public:
  explicit PanelGridWeight(float weight);
  ~PanelGridWeight();
  PanelGridWeight(const PanelGridWeight&) = delete;
  PanelGridWeight& operator=(const PanelGridWeight&) = delete;

 private:
  float previous_;
};
// Tests: every panel asked for is also passed here, before it is drawn (null: none).
using PanelObserver = void (*)(float x0, float y0, float x1, float y1, const Vec4* colour,
                               uint32_t flags);
void ui_set_panel_observer(PanelObserver observer);
// The band across the screen between y0 and y1 in colour 0, without side edges.
void ui_draw_panel_std(float y0, float y1);
// One quad of the panel fill batch: left corners colour_left, right corners colour_right. The
// renderer draws the batch three times: twice with its fill program under the minimum blend
// (the scene and the overlay behind the quad are halved and capped at the program's fixed dark
// grey; the colours are not read) and once more additively with the line program, which adds
// the colours themselves. So only the panel fill colour (black) darkens; any other colour
// brightens the whole quad.
void ui_draw_fill_quad(float x0, float y0, float x1, float y1, const Vec4* colour_left,
                       const Vec4* colour_right);
// A quad of the panel fill batch in the panels' own fill colour: it darkens what lies behind
// (the panels' fill without edges or grid). Each of `halvings` quads halves the picture behind
// once more: one is a panel's fill; a backdrop that must sink further below what stands on it
// asks for more.
void ui_draw_dark_fill(float x0, float y0, float x1, float y1, int halvings = 1);
// A vertical scroll bar at x for `visible` of `total` rows starting at `first`: one line in the
// idle colour when everything fits, else track, thumb and track with gaps, the thumb snapping
// to an end within a fraction of a row and keeping a minimum length.
void ui_draw_scrollbar(float x, float y_top, float y_bottom, float first, float total,
                       float visible, const Vec4* thumb_colour, const Vec4* track_colour,
                       const Vec4* idle_colour);

}  // namespace title
