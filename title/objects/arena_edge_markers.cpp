/*
 * Turns the lead player's contact with the arena edges into lit or cleared marker bytes and counts
 * each change. score_achievements_check runs the touch test first and compares the count with the
 * goal afterwards, so a change can earn its award in the same call. The draw only reads the bytes
 * and the count. Once both awards are held, the check and the draw do nothing more.
 */
#include "objects/arena_edge_markers.h"

#include <cstring>

#include "audio/cues/cue_ids.h"
#include "objects/flow_calls.h"
#include "objects/flow_object_services.h"
#include "objects/game_state.h"
#include "objects/object_calls.h"
#include "objects/object_draw.h"
#include "objects/player_queries.h"
#include "render/batch/glow_lines.h"
#include "render/frame/colour_block.h"
#include "world/arena.h"

namespace title {

uint8_t edge_markers_top[kEdgeMarkerColumns];
uint8_t edge_markers_bottom[kEdgeMarkerColumns];
uint8_t edge_markers_left[kEdgeMarkerRows];
uint8_t edge_markers_right[kEdgeMarkerRows];
int32_t edge_marker_count = 0;
int32_t edge_marker_threshold = kEdgeMarkerGoalDefault;

namespace {

// truncate(cells x (p + extent) / (span x extent)), clamped to 0..last; NaN gives 0.
int32_t Cell(float p, float extent, float cells, int32_t last) {
  // The centre of the arena falls in the middle cell: with 30 cells, p = 0 gives 30 x extent / (2
  // x extent) = 15. At p = +extent the result is 30, one past the end, which the clamp below
  // brings back to 29.
  const float v = cells * (p + extent) / (edge_span_factor * extent);
  // The negated test also catches NaN, which fails every ordered comparison and must not reach the
  // integer cast.
  if (!(v >= 0.0f)) return 0;
  if (v >= static_cast<float>(last)) return last;
  return static_cast<int32_t>(v);
}

// A marker already in the state this phase produces returns early, so a player resting against an
// edge counts once per marker and not once per call. Clearing adds to the count as well; it never
// falls except in the reset, so the phase cannot flip back to lighting.
void Touch(uint8_t& marker, bool lighting) {
  if (lighting) {
    if (marker != 0) return;
    marker = 1;
    edge_marker_count += 1;
    // Tested after the increment, so the 25th lighting is the first to sound.
    if (edge_marker_count >= kEdgeMarkersShownCount) object_cue(kCueEdgeMarkerLit);
  } else {
    if (marker == 0) return;
    marker = 0;
    edge_marker_count += 1;
    object_cue(kCueEdgeMarkerCleared);
  }
}

bool BothAwardsHeld() {
  const uint32_t held = flow_calls().owner_awards();
  return (held & kAwardEdgeGoal) != 0 && (held & kAwardEdgeTwiceGoal) != 0;
}

}  // namespace

int32_t edge_marker_column(float x) {
  return Cell(x, arena_extent_x, edge_marker_columns, kEdgeMarkerColumns - 1);
}

int32_t edge_marker_row(float y) {
  return Cell(y, arena_extent_y, edge_marker_rows, kEdgeMarkerRows - 1);
}

// The goal is left as it is; only the markers and the count start again.
void arena_edge_markers_reset() {
  std::memset(edge_markers_top, 0, sizeof edge_markers_top);
  std::memset(edge_markers_bottom, 0, sizeof edge_markers_bottom);
  std::memset(edge_markers_left, 0, sizeof edge_markers_left);
  std::memset(edge_markers_right, 0, sizeof edge_markers_right);
  edge_marker_count = 0;
}

void arena_edge_markers_update(const PlayerBase& player) {
  if (game_state.multiplayer != 0) return;
  const int32_t col = edge_marker_column(player.position.x);
  const int32_t row = edge_marker_row(player.position.y);
  // A player of radius 10 touches an edge when its centre is less than 13 units from it.
  const float m = player.radius + edge_touch_margin;
  // The phase is fixed before the tests, so a corner touched while the count crosses the goal
  // lights both of its markers.
  const bool lighting = edge_marker_count < edge_marker_threshold;
  if (player.position.y < m - arena_extent_y) Touch(edge_markers_top[col], lighting);
  if (player.position.y > arena_extent_y - m) Touch(edge_markers_bottom[col], lighting);
  if (player.position.x < m - arena_extent_x) Touch(edge_markers_left[row], lighting);
  if (player.position.x > arena_extent_x - m) Touch(edge_markers_right[row], lighting);
}

void score_achievements_check() {
  if (game_state.multiplayer != 0 || game_state.game_mode != kGameModeEdges) return;
  if (BothAwardsHeld()) return;
  // Without a lead player the touch test is skipped, but the awards are still checked against the
  // count reached so far.
  if (const PlayerBase* lead = player_find_highest()) arena_edge_markers_update(*lead);
  if (edge_marker_count >= edge_marker_threshold) {
    object_achievement(0, static_cast<int32_t>(kAwardEdgeGoal), 0);
  }
  // With the default goal of 50, 50 lightings bring the count to 50 and clearing those same
  // markers brings it to 100. The requests repeat on each call until both awards are reported as
  // held.
  if (edge_marker_count >= 2 * edge_marker_threshold) {
    object_achievement(0, static_cast<int32_t>(kAwardEdgeTwiceGoal), 0);
  }
}

void arena_edge_markers_draw() {
  if (game_state.multiplayer != 0 || game_state.game_mode != kGameModeEdges) return;
  if (!flow_calls().game_shown()) return;
  if (BothAwardsHeld() || edge_marker_count < kEdgeMarkersShownCount) return;
  Vec4 c = *frontend_colour(kEdgeMarkerColourMain);
  // The same comparison switches lighting to clearing in the update, so the tint changes together
  // with the phase.
  if (edge_marker_count >= edge_marker_threshold) {
    const Vec4& alt = *frontend_colour(kEdgeMarkerColourAlt);
    c = {alt.x * edge_span_factor, alt.y * edge_span_factor, alt.z * edge_span_factor,
         alt.w * edge_span_factor};
  }
  const float ex = arena_extent_x;
  const float ey = arena_extent_y;
  for (int32_t i = 0; i < kEdgeMarkerColumns; ++i) {
    // Centre of segment i: for i = 0 it is ex / 30 - ex, half a column in from the left end.
    const float centre =
        (static_cast<float>(i) + edge_segment_centre) * 2.0f * ex * edge_column_step - ex;
    // Half a column less 2 units, so neighbouring lit segments stay 4 units apart and read as
    // separate markers.
    const float h = ex * edge_column_step - edge_span_factor;
    if (edge_markers_top[i] != 0) {
      draw_glow_line({centre - h, -ey, 0.0f, 1.0f}, {centre + h, -ey, 0.0f, 1.0f}, c,
                     edge_line_width);
    }
    if (edge_markers_bottom[i] != 0) {
      draw_glow_line({centre - h, ey, 0.0f, 1.0f}, {centre + h, ey, 0.0f, 1.0f}, c,
                     edge_line_width);
    }
  }
  for (int32_t i = 0; i < kEdgeMarkerRows; ++i) {
    const float centre =
        (static_cast<float>(i) + edge_segment_centre) * 2.0f * ey * edge_row_step - ey;
    const float h = ey * edge_row_step - edge_span_factor;
    if (edge_markers_left[i] != 0) {
      draw_glow_line({-ex, centre - h, 0.0f, 1.0f}, {-ex, centre + h, 0.0f, 1.0f}, c,
                     edge_line_width);
    }
    if (edge_markers_right[i] != 0) {
      draw_glow_line({ex, centre - h, 0.0f, 1.0f}, {ex, centre + h, 0.0f, 1.0f}, c,
                     edge_line_width);
    }
  }
}

}  // namespace title
