// The stage map's drawing over the front end's page: the flow keeps the map and animates it
// (flow/stage_map.h); the front end draws it, as it draws every page.
#pragma once

#include <cstdint>

#include "foundation/vector_types.h"

namespace title {

// The game flow's own overlay, drawn over the front end's page each frame: the stage map.
void game_draw_overlay();
// Map units to the screen with the current view.
void stage_map_point(Point2& out, const Point2& map_point);
void stage_map_point_xy(Point2& out, float x, float y);
// A panel between two map points: outline only when `outline` is not 0, else filled.
void stage_map_draw_panel(const Vec4& colour, uint8_t outline, float x0, float y0, float x1,
                          float y1);
// The overlay: nothing unless a scripted game is in play or held and the controller is in a
// map state (not 3 or 4).
void stage_map_draw();

}  // namespace title
