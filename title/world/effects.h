// The world's colours and sparks: a colour field that paints every point of the arena with a
// blend of six palette colours whose lights circle slowly, the emitters that turn a position, a
// count and a speed into particles, the matrix builder of the spray's tilt, and the world's other
// layers as the frame draws them. Main thread only.
#pragma once

#include <cstdint>

#include "foundation/vector_types.h"

namespace title {

// The colour field's running phase, advanced once per unpaused frame.
extern float effect_colour_phase;
// The six palette colours as three tables (reds, greens, blues).
extern const float effect_palette_red[6];
extern const float effect_palette_green[6];
extern const float effect_palette_blue[6];

// The colour of the field at point p (x, y, z, w all read) with phase offset phi. Alpha is the
// sum of the normalised weights (1 up to rounding). A point on a light takes that light's colour.
void effect_colour_cycle(Vec4& out, const Vec4& p, float phi);
// effect_colour_phase += effect_colour_rate x frame time.
void effect_colour_phase_advance();

// A burst of count x burst_count_scale particles in groups of 12 (a remainder is dropped), each
// group the permutations of one random velocity and their opposites, coloured from the field.
// Colours a and b are not read. Nothing (and no draw) when the pool is full.
void effect_emit_burst(const Vec4& position, int32_t count, const Vec4& a, const Vec4& b,
                       float speed);
// The same for callers without the two colours it does not read.
void effect_emit_plain_burst(const Vec4& position, int32_t count, float speed);
// The same burst coloured between a and b.
void effect_emit_variant_a(const Vec4& position, int32_t count, const Vec4& a, const Vec4& b,
                           float speed);
// A tilted spray of `count` particles coloured between a and b.
void effect_emit_variant_b(const Vec4& position, int32_t count, const Vec4& a, const Vec4& b,
                           float speed);

struct BurstEffect {
  int32_t count;
  float speed;
};
// A burst from a record, at `position`.
void burst_effect_fire(const BurstEffect& record, const Vec4& position);
void palette_burst_effect_fire(const BurstEffect& record, const Vec4& position);

struct TransformParams {
  Vec4 scale;
  Vec4 angles;  // radians about x, y, z
  Vec4 translation;
};
// Scale, rotation about x, then y, then z, then translation (row vectors: v' = v x M).
Mat4& mat4_from_transform(Mat4& out, const TransformParams& params);

// The background point field.
void background_points_draw();
// The arena's resting light (arena_light.h) into the glow sprite batch, then, while the
// background effect runs, cycling glow lines across the arena into the object pair.
void effect_draw_background();

// The colour of the colour field at the point, shifted by the phase offset.
void effect_colour_cycle(Vec4& out, const Vec4& point, float phase_offset);

}  // namespace title
