// Drawing built shape outlines (see shape_points.h) as glow lines: each segment's two end points
// are carried by the caller's matrix, or laid flat on the overlay, and handed with the segment's
// tint times the caller's colour (channel by channel) and the list's cap factor to a glow-line
// routine. Nothing is drawn for a null or unbuilt shape, an outline index at or past the list's
// array count, or an empty outline. The target batches must be open.
#pragma once

#include <cstdint>

#include "foundation/datamodule/data_schema.h"
#include "foundation/vector_types.h"

namespace title {

// Points p x matrix, through draw_glow_line into the object glow pair.
void draw_shape_edges(const Mat4& matrix, const Shape* shape, const Vec4& colour,
                      uint32_t outline_index);
// Points p x matrix, through draw_glow_line_e into the front-end glow pair.
void draw_shape_edges_b(const Mat4& matrix, const Shape* shape, const Vec4& colour,
                        uint32_t outline_index);
// Flat on the overlay, y upside down: x' = p.x sx + overlay_offset_x + x,
// y' = overlay_offset_y - (p.y sy - y), z' = w' = kLevelLow; through draw_glow_line_f into the
// text line pair.
void draw_shape_overlay(float x, float y, const Shape* shape, float sx, float sy,
                        const Vec4& colour, uint32_t outline_index);
void draw_shape_overlay_at(const Point2& position, const Shape* shape, float sx, float sy,
                           const Vec4& colour, uint32_t outline_index);

}  // namespace title
