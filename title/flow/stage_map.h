// The stage map of the scripted mode: twenty panels in a 5 x 4 grid, one per stage, coloured by
// each stage's grade, with a bar of the value collected and an icon. After each reset the panels
// fly in from the sides, each after its own short delay, and settle with a spring; before a stage
// the view zooms into its panel while the map fades. The controller runs the animation step in
// its map states; the front end's render pass draws the map through game_draw_overlay
// (frontend/pages/stage_map_draw.h).
#pragma once

#include <cstdint>

#include "flow/flow_constants.h"
#include "foundation/vector_types.h"

namespace title {

// One animated value: it waits `delay` seconds, then springs towards `target`.
struct SpringTrack {
  float delay;
  float value;
  float target;
  float velocity;
};

// Slide: the fly-in offset; the sway tracks rest unless something moves them.
struct StageCell {
  SpringTrack slide;
  SpringTrack sway_x;
  SpringTrack sway_y;
};

inline constexpr int32_t kMapColumns = 5;
inline constexpr int32_t kMapCells = 20;

struct StageMap {
  float clock;        // seconds since the last reset (drives the controller's map timings)
  float zoom;         // grown by the controller's zoom state; 1 begins the stage
  float final_clock;  // time in the closing state
  StageCell cells[kMapCells];  // cell i: column i mod 5, row i / 5
};
extern StageMap stage_map;

// The map's view, written by the front end's stage_map_draw: screen = (map + offset) x scale +
// screen middle.
struct StageMapView {
  float offset_x;
  float offset_y;
  float scale_x;
  float scale_y;
};
extern StageMapView stage_map_view;

// Where the left-hand panels start (the right-hand ones start at 1): a whole screen away.
inline constexpr float kSlideStartLeft = -1.0f;
// The spring's half-step factor of the frame time; the same half as the empty-arena wait.
inline constexpr float kSpringHalfStep = 0.5f;
// A 32-bit random word to a fraction in [0, 1).
inline constexpr float kRandomScale = 2.3283064e-10f;
// Fly-in delays: the outer cells follow the inner ones at random gaps (seconds).
inline constexpr float kOuterGapBase = 0.05f;
inline constexpr float kGapUnit = 0.08f;
inline constexpr float kInnerGapSpan = 0.1f;
inline constexpr float kMiddleDelaySpan = 0.15f;
// The grid in map units (the front end's 640 x 360 layout at zoom 0). At rest the map lies
// wholly below the scoreboard's band (its top 57.6 units, kHudBandShare), highlight frame and
// glow included, and above the screen's bottom edge: the rows span 70 to 346.
inline constexpr float kMapColumnPitch = 112.0f;
inline constexpr float kMapRowPitch = 70.0f;
inline constexpr float kMapRowCentre = 1.5f;
inline constexpr float kMapSlideScaleX = 640.0f;
inline constexpr float kMapSlideScaleY = 360.0f;
inline constexpr float kScreenMidX = 320.0f;
inline constexpr float kScreenMidY = 208.0f;
// Replacements of a clamped zoom, fraction or offset. The high one stays below 1, so the
// view's 1 / sqrt(1 - z^2) and the fade's sqrt(1 - z) stay finite.
inline constexpr double kMapClampLow = 0.0;
inline constexpr double kMapClampHigh = 0.999;
inline constexpr double kSlideClampLow = -1.0;
inline constexpr float kViewScaleLimit = 8.0f;
inline constexpr float kViewScaleCap = 8.0f;

// Builds a new layout in `record`: everything at rest, the slide starts by column (the two left
// columns, and the middle one on even rows, from the left) and the fly-in delays from 20 words
// of the game generator, five per row.
void stage_map_build(StageMap& record);
// A new layout over the global map.
void stage_map_reset();
// The debug command entry's routine: stage_map_reset.
void stage_map_debug_reset(int32_t argument);
// One frame of the map's animation: the clock, every slide track, and the sway tracks while the
// controller zooms.
void stage_map_animate();
// One frame of one track: the delay runs down first (cue 73 in the frame it runs out), then a
// spring step towards the target.
void spring_track_update(SpringTrack& track, float stiffness, float damping);
// The centre of stage i's cell in map units.
void stage_cell_position(Point2& out, int32_t stage);

}  // namespace title
