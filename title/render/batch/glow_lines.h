// Glow lines and glow sprites, the basic primitives of the vector look. A glow line writes one
// core quad into a core batch and two end-cap quads into its halo batch; w carries the
// across-the-line coordinate (kEdgeLow on the -N edge, kLevelHigh on the +N edge) that the line
// programs turn into the falloff, and the caps fade by alpha. A sprite writes one textured
// square into the glow sprite batch. The routines only write into open batches; a refused
// reservation leaves its quads unwritten.
#pragma once

#include <cstdint>

#include "foundation/named_var.h"
#include "foundation/vector_types.h"

namespace title {

// Half the core width and the cap unit of every glow line but the pickups'; read at each call.
extern TunableFloat glow_half_width;
// The same for the pickups' glow lines.
extern TunableFloat pickup_glow_half_width;

// Points are read as x, y, z; colours as r, g, b, a (the colour's alpha weights r, g and b).
void draw_glow_line(const Vec4& p0, const Vec4& p1, const Vec4& colour, float cap_factor);
void draw_glow_line_b(const Vec4& p0, const Vec4& p1, const Vec4& colour, float cap_factor);
// `lines` lines of the pair above in the plane z = kLevelLow, line k from ends[2k] to
// ends[2k + 1], in one colour: the vertices, chunks and refusals of draw_glow_line (or _b) called
// once per line with the ends at z kLevelLow, the half width read once. Nothing for lines <= 0.
void draw_glow_lines(const Point2* ends, int32_t lines, const Vec4& colour, float cap_factor);
void draw_glow_lines_b(const Point2* ends, int32_t lines, const Vec4& colour, float cap_factor);
// `lines` lines of the object (or, _e, the front-end) pair, line k from ends[2k] to ends[2k + 1]
// (x, y and z read) in colours[k]: the vertices, chunks and refusals of draw_glow_line (or _e)
// called once per line, the half width read once. Nothing for lines <= 0.
void draw_glow_line_list(const Vec4* ends, const Vec4* colours, int32_t lines, float cap_factor);
void draw_glow_line_list_e(const Vec4* ends, const Vec4* colours, int32_t lines,
                           float cap_factor);
// Two colours, one per end, without a cap factor.
void draw_glow_line_c(const Vec4& p0, const Vec4& p1, const Vec4& colour0, const Vec4& colour1);
void draw_glow_line_d(const Vec4& p0, const Vec4& p1, const Vec4& colour0, const Vec4& colour1);
// `lines` lines of the debris pair, line k from ends[2k] to ends[2k + 1] in colours[2k] and
// colours[2k + 1], as draw_glow_line_d called once per line writes them, the half width read
// once; only when both open chunks take them all (true). False, writing nothing, otherwise: the
// caller then draws line by line, so chunks open where they would. True for lines <= 0.
bool draw_glow_line_pairs_d(const Vec4* ends, const Vec4* colours, int32_t lines);
void draw_glow_line_e(const Vec4& p0, const Vec4& p1, const Vec4& colour, float cap_factor);
void draw_glow_line_f(const Vec4& p0, const Vec4& p1, const Vec4& colour, float cap_factor);

// An axis-aligned square of side 2 half_size around centre (x, y); colour alpha is not used.
void draw_glow_sprite(const Vec4& centre, const Vec4& colour, float half_size);

}  // namespace title
