// The game's random numbers: one MT19937 generator (`game_rng`) that every random decision draws
// from, in the order the game code asks, so one seed reproduces one game; helpers that turn drawn
// words into floats, vectors, points and integer ranges in fixed ways; and the row-vector by
// matrix product. The order of draws and of the components they fill is part of the behaviour.
//
// No lock: draw from one thread at a time (the title thread).
#pragma once

#include <cstdint>

#include "foundation/global_construction.h"
#include "foundation/vector_types.h"

namespace title {

struct MtRandom {
  uint32_t state[624];
  int32_t index;  // next state word to temper; 624 or more: regenerate first
};

// The game's generator. Built (index cleared) by the construction of the globals, seeded once by
// the title's main function before anything draws from it (once also called game_random).
extern MtRandom game_rng;
// The generator's place in the title's construction sequence (index 212).
InitializerBlock random_generator_initializers();

// Scales and tables the helpers map words with. A unit variate runs over [0, 1], a signed one
// over [-1, 1]; the short scale maps the 15-bit variate of the ball sequence onto [-1, 1].
inline constexpr float kRandomUnitScale = 0x1p-32f;
inline constexpr float kRandomSignedScale = 0x1p-31f;
inline constexpr float kRandomShortScale = 2.0f / 32767.0f;
// The six axis directions of rng_axis_direction: +x, -x, +y, -y, +z, -z.
inline constexpr float axis_table_x[6] = {1.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr float axis_table_y[6] = {0.0f, 0.0f, 1.0f, -1.0f, 0.0f, 0.0f};
inline constexpr float axis_table_z[6] = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, -1.0f};

// State of the separate ball sequence of lcg_vec3_in_sphere; only advances.
extern uint32_t lcg_seed;

// index = 0; the state words are left as they are.
void rng_clear_index(MtRandom& g);
// The standard MT19937 seeding; the next draw regenerates the state.
void rng_seed(MtRandom& g, uint32_t seed);
// One draw: the next tempered word of the standard MT19937 sequence.
uint32_t rng_next_u32(MtRandom& g);

// One draw, mapped to [0, s] (both ends reachable).
float rng_float(MtRandom& g, float s);
// One draw, mapped to [-s, s] with a fused multiply-subtract.
float rng_float_signed(MtRandom& g, float s);
// Three signed draws scaled by s: z first, then y, then x; w = kOrigin.
void rng_vec3_in_cube(Vec4& out, MtRandom& g, float s);
// Cube draws of scale 1 (three per try) until the squared length of all four components is
// at most 1, then every component times r.
void rng_vec3_in_sphere(Vec4& out, MtRandom& g, float r);
// Two signed draws scaled by h: y first, then x.
void rng_point_in_square(Point2& out, MtRandom& g, float h);
// One draw; lo + (w mod (hi - lo)), in [lo, hi) when hi > lo. An empty range (hi = lo) still
// takes its draw and gives lo.
int32_t rng_int_range(MtRandom& g, int32_t lo, int32_t hi);
// One draw from game_rng; direction (w mod 6) of the axis tables, w component = wv.
void rng_axis_direction(Vec4& out, float wv);
// Rejection sampling of the unit ball from lcg_seed (three steps per try, z first), then every
// component times s (w = kOrigin x s).
void lcg_vec3_in_sphere(Vec4& out, float s);

// out = v x M (row vector times row-major matrix); out may be v.
void vec4_transform_mat4(Vec4& out, const Vec4& v, const Mat4& m);

}  // namespace title
