// The arena edge markers of single-player game mode 4: 30 hidden markers along each horizontal
// edge and 20 along each vertical one. The lead player lights a marker by touching the edge next
// to it; once the goal is counted, touching a lit marker puts it out again. Every change counts
// once; the count earns one award at the goal and a second at twice the goal. From the 25th count
// on, the lit markers show as glow lines along the edges. Nothing here runs in a multiplayer
// game. Main thread only.
#pragma once

#include <cstdint>

#include "objects/game_words.h"  // edge_marker_count, edge_marker_threshold
#include "objects/game_object.h"
#include "objects/player_queries.h"  // leader_shield_time

namespace title {

inline constexpr int32_t kEdgeMarkerColumns = 30;
inline constexpr int32_t kEdgeMarkerRows = 20;

// The marker bytes, 1 while lit: top (y = -extent) and bottom (y = +extent) by column, x
// increasing; left (x = -extent) and right (x = +extent) by row, y increasing.
extern uint8_t edge_markers_top[kEdgeMarkerColumns];
extern uint8_t edge_markers_bottom[kEdgeMarkerColumns];
extern uint8_t edge_markers_left[kEdgeMarkerRows];
extern uint8_t edge_markers_right[kEdgeMarkerRows];
// The count (markers lit plus markers cleared since the reset) is `edge_marker_count`; the goal
// that turns lighting into clearing and earns the first award (once also called the marker goal)
// is `edge_marker_threshold`, which the HUD shows progress against.

// The touch test of the lead player against the four edges.
void arena_edge_markers_update(const PlayerBase& player);
// The lit markers as glow lines along the arena edges, from the 25th count on, into the object
// glow pair.
void arena_edge_markers_draw();

// The column (0..29) and row (0..19) of a position; outside the arena (or NaN) they clamp.
int32_t edge_marker_column(float x);
int32_t edge_marker_row(float y);

inline constexpr uint32_t kAwardEdgeGoal = 0x400;
inline constexpr uint32_t kAwardEdgeTwiceGoal = 0x800;
// From this count on the lightings sound and the lit markers show.
inline constexpr int32_t kEdgeMarkersShownCount = 25;
// A goal above the 100 markers could never be lit; the default leaves room for the clearing.
inline constexpr int32_t kEdgeMarkerGoalDefault = 50;
static_assert(kEdgeMarkerGoalDefault > 0 &&
              kEdgeMarkerGoalDefault <= 2 * (kEdgeMarkerColumns + kEdgeMarkerRows));

// The front-end colours the markers are drawn in: the in-game overlay's two tints, the second
// (doubled) once the clearing has begun.
inline constexpr int32_t kEdgeMarkerColourMain = 17;
inline constexpr int32_t kEdgeMarkerColourAlt = 18;

// Constants, by role.
inline constexpr float edge_marker_columns = 30.0f;
inline constexpr float edge_marker_rows = 20.0f;
// The arena spans twice its extent (the data pools it with the wall bounce).
inline constexpr float edge_span_factor = 2.0f;
// Beyond the player's radius (the data pools it with the leader's shield time).
inline constexpr float edge_touch_margin = 3.0f;
inline constexpr float edge_column_step = 1.0f / 30.0f;
inline constexpr float edge_row_step = 1.0f / 20.0f;
// Also the ProximityShell's damping in the data; both are one half.
inline constexpr float edge_segment_centre = 0.5f;
inline constexpr float edge_line_width = 1.0f;     // the glow line's cap factor
static_assert(edge_marker_columns == kEdgeMarkerColumns && edge_marker_rows == kEdgeMarkerRows);
static_assert(edge_span_factor == 2.0f, "the column and row mapping spans the whole arena");

}  // namespace title
