// The stage map's drawing: the view that zooms into the current stage, the fade, and per stage a
// panel in its grade's colour, the bar of the value collected, the highlight's frame and an icon.
#include "frontend/pages/stage_map_draw.h"

#include <cmath>

#include "foundation/datamodule/data_handle_pool.h"
#include "foundation/datamodule/data_schema.h"
#include "foundation/title_constants.h"
#include "frontend/menu/ui_panels.h"
#include "objects/game_state.h"
#include "flow/script_commands.h"
#include "flow/scripted_mode.h"
#include "flow/session.h"
#include "flow/stage_map.h"
#include "render/batch/shape_draw.h"

namespace title {

namespace {

// The map colours: the highlight, then grades 0 to 3 (not played, cleared, failed, timed out).
constexpr Vec4 kMapColours[5] = {
    {1.0f, 1.0f, 1.0f, 1.0f},
    {0.3f, 0.45f, 0.9f, 0.7f},
    {0.3f, 1.0f, 0.45f, 1.0f},
    {1.0f, 0.3f, 0.25f, 1.0f},
    {1.0f, 0.75f, 0.2f, 1.0f},
};
constexpr int32_t kHighlightColour = 0;

// Panel layout in map units.
constexpr float kPanelHalfWidth = 48.0f;
constexpr float kPanelHalfHeight = 28.0f;
constexpr float kBarInset = 8.0f;      // from the panel's sides
constexpr float kBarTop = 18.0f;       // below the centre
constexpr float kBarBottom = 24.0f;
constexpr float kFrameMargin = 5.0f;   // around a highlighted panel
constexpr float kIconRise = 5.0f;      // above the centre
constexpr float kIconSize = 0.55f;     // shape units to map units

// Shape-set members: the highlighted stage's icon, then one per grade.
constexpr int32_t kIconHighlight = 7;
constexpr int32_t kIconGradeFirst = 8;

constexpr uint32_t kStyleFilled = PANEL_NO_GRID;
constexpr uint32_t kStyleOutline = PANEL_NO_GRID | PANEL_NO_FILL;

bool MapState(int32_t state) {
  return state == kStageIntro || state == kStageAnnounced || state == kStageZoom ||
         state == kRunDone || state == kRunClosing;
}

// clamp(v) of the panel offsets: between the two slide start values.
float OffsetClamped(float v) {
  if (v <= kSlideStartLeft) return static_cast<float>(kSlideClampLow);
  if (v >= 1.0f) return static_cast<float>(kMapClampHigh);
  return v;
}

// Testing !(v > 0) instead of v <= 0 also sends a NaN to the low limit, so it can't reach the
// square roots or the bar's length.
float UnitClamped(float v) {
  if (!(v > 0.0f)) return static_cast<float>(kMapClampLow);
  if (v >= 1.0f) return static_cast<float>(kMapClampHigh);
  return v;
}

Vec4 Scaled(const Vec4& c, float f) { return {c.x * f, c.y * f, c.z * f, c.w * f}; }

// Builds the view that stage_map_point_xy applies. As the zoom z grows, the map shifts towards the
// current stage by z squared and is magnified by 1 / sqrt(1 - z squared), so the stage glides to
// the screen's middle while the map grows. With z = 0.6 and the stage at x = 100, the offset is
// -36 and the scale 1.25, which puts the stage 80 right of the middle; at z = 0 the map is neither
// shifted nor scaled.
void SetView() {
  const float z = UnitClamped(stage_map.zoom);
  Point2 p;
  stage_cell_position(p, script_cursor().stage);
  const float z2 = z * z;
  float s = 1.0f / std::sqrt(1.0f - z2);
  if (!(s > 0.0f)) s = static_cast<float>(kMapClampLow);
  // As z nears 1 the divisor nears 0 and the scale grows without bound; from kViewScaleLimit on it
  // is held at kViewScaleCap.
  if (s >= kViewScaleLimit) s = kViewScaleCap;
  stage_map_view = {-p.x * z2, -p.y * z2, s, s};
}

// Null while the shape set does not resolve. The member must exist in the set: stage_map_draw asks
// for 7 to 11.
const Shape* Icon(int32_t member) {
  const auto* set = module_shape_set_handle().resolve_as<ShapeSet>();
  if (set == nullptr) return nullptr;
  return shape_set_members(*set)[member].resolve_as<Shape>();
}

}  // namespace

void game_draw_overlay() { stage_map_draw(); }

void stage_map_point(Point2& out, const Point2& map_point) {
  stage_map_point_xy(out, map_point.x, map_point.y);
}

// The offset is in map units, so it has to be added before scaling; the screen's middle is added
// last and stays the fixed point of the zoom.
void stage_map_point_xy(Point2& out, float x, float y) {
  const StageMapView& v = stage_map_view;
  out.x = (x + v.offset_x) * v.scale_x + kScreenMidX;
  out.y = (y + v.offset_y) * v.scale_y + kScreenMidY;
}

// Only the two corners are mapped, so a panel's size follows the zoom without a separate scale.
void stage_map_draw_panel(const Vec4& colour, uint8_t outline, float x0, float y0, float x1,
                          float y1) {
  Point2 a, b;
  stage_map_point_xy(a, x0, y0);
  stage_map_point_xy(b, x1, y1);
  ui_draw_panel(a.x, a.y, b.x, b.y, &colour, outline != 0 ? kStyleOutline : kStyleFilled);
}

void stage_map_draw() {
  if (session_is_in_game() == 0 && !session_gameplay_held()) return;
  if (game_state.game_mode != kGameModeStages || !MapState(mode_state)) return;
  // In kRunDone and kRunClosing the map still shows, but no stage is singled out: the current one
  // then appears in its grade's colour like the others.
  const bool highlight_on = mode_state == kStageIntro || mode_state == kStageAnnounced ||
                            mode_state == kStageZoom;
  // Must come before the first panel or icon, since they all read stage_map_view.
  SetView();
  const float z = UnitClamped(stage_map.zoom);
  const float fade = std::sqrt(1.0f - z);
  // A second square root keeps the icons visible longer than the panels: at zoom 0.75 the panels
  // are at 0.5 and the icons at about 0.71.
  const float icon_fade = std::sqrt(fade);
  const int32_t current = script_cursor().stage;
  for (int32_t row = 0; row < kMapCells / kMapColumns; ++row) {
    for (int32_t column = 0; column < kMapColumns; ++column) {
      const int32_t i = row * kMapColumns + column;
      const StageCell& cell = stage_map.cells[i];
      const StageRecord& record = script_stage_records[i];
      const bool highlighted = i == current && highlight_on;
      // A grade outside 0 to 3 counts as 0, which keeps both the colour and the icon index in
      // range. Grade 2 takes colour entry 3 and icon 10.
      const int32_t grade = record.grade >= 0 && record.grade <= 3 ? record.grade : 0;
      const Vec4& base = kMapColours[highlighted ? kHighlightColour : 1 + grade];
      const Vec4 colour = Scaled(base, fade);
      // Column 2 is the one at x = 0. Slide and sway are added before clamping, so the limit holds
      // for their sum; vertically there is only the sway.
      const float x = static_cast<float>(column - 2) * kMapColumnPitch +
                      OffsetClamped(cell.slide.value + cell.sway_x.value) * kMapSlideScaleX;
      const float y = (static_cast<float>(row) - kMapRowCentre) * kMapRowPitch +
                      OffsetClamped(cell.sway_y.value) * kMapSlideScaleY;
      stage_map_draw_panel(colour, 0, x - kPanelHalfWidth, y - kPanelHalfHeight,
                           x + kPanelHalfWidth, y + kPanelHalfHeight);
      // A stage that expects nothing gets no bar, which also avoids dividing by zero.
      if (record.expected_value > 0) {
        const float fraction = UnitClamped(static_cast<float>(record.collected) /
                                           static_cast<float>(record.expected_value));
        const float x0 = x - kPanelHalfWidth + kBarInset;
        // A full bar is 80 units long, from x - 40 to x + 40. With 30 collected of 40 the fraction
        // is 0.75 and the bar ends at x + 20; collecting more than expected stops at the full
        // length.
        const float length = 2.0f * (kPanelHalfWidth - kBarInset);
        stage_map_draw_panel(colour, 1, x0, y + kBarTop, x0 + fraction * length, y + kBarBottom);
      }
      if (highlighted) {
        stage_map_draw_panel(colour, 1, x - kPanelHalfWidth - kFrameMargin,
                             y - kPanelHalfHeight - kFrameMargin, x + kPanelHalfWidth + kFrameMargin,
                             y + kPanelHalfHeight + kFrameMargin);
      }
      // Without the shape set the panels, bars and frame are still drawn and just the icons are
      // left out.
      if (module_shape_set_handle().resolve_as<ShapeSet>() != nullptr) {
        Point2 at;
        stage_map_point_xy(at, x, y - kIconRise);
        // The icon is placed by a single point, so unlike the panels it needs the view's scale
        // applied to its size.
        const float size = stage_map_view.scale_x * kIconSize;
        draw_shape_overlay_at(at, Icon(highlighted ? kIconHighlight : kIconGradeFirst + grade),
                              size, size, Scaled(base, icon_fade), 0);
      }
    }
  }
}

}  // namespace title
