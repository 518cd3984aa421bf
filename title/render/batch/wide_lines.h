// Flat line primitives of the HUD and the front end, and the segment lists of world objects.
//
// A wide line is a 2-D segment shifted by the overlay offset, with a half width taken from the
// tunables (never from the caller): a core quad that reaches kCoreExtension past both ends,
// written to `text_line_core_batch`, and two end caps of one half width, written to
// `text_line_halo_batch`. The caps start at the end points (the core overlaps them) and fade from
// alpha kLevelHigh to kLevelLow whatever the colour's alpha. Colours are r, g, b, a; r, g and b
// are written times kColourScale. The routines write only into open batches; a refused
// reservation leaves its quads unwritten.
#pragma once

#include <cstdint>

#include "foundation/named_var.h"
#include "foundation/vector_types.h"

namespace title {

// Added to both end points of every wide line (also by the shape overlay and the panel fills, so
// texts, frames and panels move together). Read at each call.
extern TunableFloat overlay_offset_x;
extern TunableFloat overlay_offset_y;
// Base width of every wide line: the half width is
// `wide_line_width_scale` x `wide_line_width` x kWideHalfFactor.
extern TunableFloat wide_line_width;
// z of every vertex of `draw_wide_line` (the two-colour variants use kLevelLow).
extern TunableFloat wide_line_depth;
// Multiplier of `wide_line_width`; the frame composition sets it around the floating score texts
// and back to kLevelHigh after them.
extern float wide_line_width_scale;

// One colour: 4 core vertices, then 8 cap vertices (cap behind p0 first).
void draw_wide_line(float x0, float y0, float x1, float y1, const Vec4& colour);
// colour0 at the start (core vertices 0-1 and the start cap), colour1 at the end; depth kLevelLow.
void draw_wide_line_b(float x0, float y0, float x1, float y1, const Vec4& colour0,
                      const Vec4& colour1);
// As _b, core quad only (nothing reaches the halo batch).
void draw_wide_line_c(float x0, float y0, float x1, float y1, const Vec4& colour0,
                      const Vec4& colour1);
// As _b, end caps only (nothing reaches the core batch).
void draw_wide_line_d(float x0, float y0, float x1, float y1, const Vec4& colour0,
                      const Vec4& colour1);

// `lines` lines of draw_wide_line in one colour, line k from (xy[4k], xy[4k + 1]) to
// (xy[4k + 2], xy[4k + 3]): the vertices, chunks and refusals of draw_wide_line called once per
// line, the offset, width, depth and colour read once. Nothing for lines <= 0.
void draw_wide_lines(const float* xy, int32_t lines, const Vec4& colour);

// What the routines above write for one line, into vertices the caller holds: 4 core vertices
// into `core` and 8 cap vertices into `caps`, either null to skip that part. The overlay offset
// and the half width are read now, as the routines read them. Lets a caller keep a line's
// vertices and copy them into the text pair later.
struct LineVertex;
void wide_line_write(LineVertex* core, LineVertex* caps, float x0, float y0, float x1, float y1,
                     const Vec4& colour0, const Vec4& colour1, float z);

// One quad along the segment into `overlay_immediate_batch` (a full chunk is drawn at once):
// `half_width` to each side, `extension` past each end; no overlay offset, no caps, z kLevelLow,
// the colour copied unchanged.
void draw_line_quad(float x0, float y0, float x1, float y1, const Vec4& colour, float half_width,
                    float extension);

// A line list of `count` points (pairs, not a polyline) scaled by `scale`, turned by `angle`
// (radians) and moved to `position`, each pair drawn as one glow line (cap factor kLevelHigh):
// through `draw_glow_line` (object pair) or `draw_glow_line_b` (pickup pair). Draws count / 2
// segments; an odd last point is ignored. A null list or a count below 2 draws nothing.
void draw_segments_glow(const Point2& position, float angle, const Point2& scale,
                        const Vec4& colour, const Point2* points, int32_t count);
void draw_segments_glow_b(const Point2& position, float angle, const Point2& scale,
                          const Vec4& colour, const Point2* points, int32_t count);

}  // namespace title
