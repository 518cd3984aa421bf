// The stage map's record, its reset and its animation step (the drawing is stage_map_draw.cpp).
#include "flow/stage_map.h"

#include <cmath>

#include "audio/cues/audio_services.h"
#include "audio/cues/cue_ids.h"
#include "foundation/random.h"
#include "foundation/title_constants.h"
#include "flow/flow_globals.h"
#include "flow/scripted_mode.h"
#include "foundation/frame_clock.h"

namespace title {

// Lays out the map's cells with random fly-in delays and moves them into place frame by frame. A
// reset builds a complete record and copies it over the global one; the animation step then
// advances the clock and passes each cell's tracks to the spring, which changes them in place.
StageMap stage_map;
StageMapView stage_map_view;

namespace {

void TrackRest(SpringTrack& t) { t = {kTimerRest, kTimerRest, kTimerRest, kTimerRest}; }

float NextFraction() {
  return static_cast<float>(rng_next_u32(game_rng)) * kRandomScale;
}

}  // namespace

void stage_map_build(StageMap& record) {
  record.clock = kTimerRest;
  record.zoom = kTimerRest;
  record.final_clock = kTimerRest;
  for (int32_t i = 0; i < kMapCells; ++i) {
    StageCell& cell = record.cells[i];
    TrackRest(cell.slide);
    TrackRest(cell.sway_x);
    TrackRest(cell.sway_y);
    const int32_t column = i % kMapColumns;
    const int32_t row = i / kMapColumns;
    // Row 0 brings columns 0 to 2 from the left, row 1 only columns 0 and 1, so the middle column
    // alternates sides.
    const bool from_left = column < 2 || (column == 2 && row % 2 == 0);
    cell.slide.value = from_left ? kSlideStartLeft : 1.0f;
  }
  for (int32_t row = 0; row < kMapCells / kMapColumns; ++row) {
    // Five draws per row, A to E in this order.
    const float a = kOuterGapBase + NextFraction() * kGapUnit;
    const float b = kGapUnit + NextFraction() * kInnerGapSpan;
    const float c = NextFraction() * kMiddleDelaySpan;
    const float d = kGapUnit + NextFraction() * kInnerGapSpan;
    const float e = kOuterGapBase + NextFraction() * kGapUnit;
    StageCell* cells = &record.cells[row * kMapColumns];
    // The cells next to the middle start first; the outer ones follow.
    float delays[kMapColumns];
    // Delays add up outward within each side. With a = 0.09, b = 0.13, c = 0.10, d = 0.12 and e =
    // 0.06, a left-hand middle gives 0.32, 0.23, 0.10, 0.12, 0.18.
    if (cells[2].slide.value < kTimerRest) {
      const float left[kMapColumns] = {a + b + c, b + c, c, d, d + e};
      for (int32_t k = 0; k < kMapColumns; ++k) delays[k] = left[k];
    } else {
      const float right[kMapColumns] = {a + b, b, c, c + d, c + d + e};
      for (int32_t k = 0; k < kMapColumns; ++k) delays[k] = right[k];
    }
    for (int32_t k = 0; k < kMapColumns; ++k) cells[k].slide.delay += delays[k];
  }
}

void stage_map_reset() {
  // The local starts uninitialised, so stage_map_build must set every field, including new ones,
  // before the copy.
  StageMap record;
  stage_map_build(record);
  stage_map = record;
}

void stage_map_debug_reset(int32_t /*argument*/) { stage_map_reset(); }

void stage_map_animate() {
  stage_map.clock += frame_time;
  for (StageCell& cell : stage_map.cells) {
    spring_track_update(cell.slide, slide_stiffness.value, slide_damping.value);
    if (mode_state == kStageZoom) {
      spring_track_update(cell.sway_x, sway_stiffness.value, sway_damping.value);
      spring_track_update(cell.sway_y, sway_stiffness.value, sway_damping.value);
    }
  }
}

void spring_track_update(SpringTrack& t, float k, float d) {
  if (t.delay > kTimerRest) {
    t.delay -= frame_time;
    // The frame that ends the delay falls through to a full spring step; the delay is then no
    // longer positive, so the cue plays once.
    if (t.delay > kTimerRest) return;
    audio_play_cue(kCueStageMapCell);
  }
  // From value -1, target 0 and no velocity, with k = 100, d = 10 and a 0.01 s frame, velocity
  // becomes 0.5, value -0.995, then velocity 0.9725.
  const float h = frame_time * kSpringHalfStep;
  // Half a velocity step, the position step, the other half with the new position: the
  // products are fused where they are added.
  t.velocity = std::fma(std::fma(t.target - t.value, k, -(t.velocity * d)), h, t.velocity);
  t.value = std::fma(t.velocity, frame_time, t.value);
  t.velocity = std::fma(std::fma(t.target - t.value, k, -(t.velocity * d)), h, t.velocity);
}

void stage_cell_position(Point2& out, int32_t i) {
  // Column 2 sits at x = 0; stage 7 (column 2, row 1) gives (0, -35).
  out.x = static_cast<float>(i % kMapColumns - 2) * kMapColumnPitch;
  out.y = (static_cast<float>(i / kMapColumns) - kMapRowCentre) * kMapRowPitch;
}

}  // namespace title
