/*
 * Turns pseudo-random 32-bit words into floats, vectors and integers. The rng_ helpers that draw
 * all go through rng_next_u32, so adding, dropping or swapping one draw changes the results that
 * follow. A generator needs rng_seed before its first draw. lcg_vec3_in_sphere advances its own
 * seed and leaves that sequence alone, and vec4_transform_mat4 uses no random numbers.
 */
#include "foundation/random.h"

#include <cmath>

#include "foundation/title_constants.h"

namespace title {

namespace {

constexpr int kStateWords = 624;
constexpr int kShift = 397;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;
constexpr uint32_t mt_matrix_table[2] = {0u, 0x9908B0DFu};

// Works in place, in ascending order. The partner word 397 places ahead wraps past the end from k
// = 227 on, so the second loop reads s[k - 227], already rewritten in this pass, and the last word
// pairs with the new s[0] and s[396].
void regenerate(uint32_t* s) {
  int k = 0;
  for (; k < kStateWords - kShift; ++k) {
    const uint32_t y = (s[k] & kUpperMask) | (s[k + 1] & kLowerMask);
    s[k] = s[k + kShift] ^ (y >> 1) ^ mt_matrix_table[s[k + 1] & 1u];
  }
  for (; k < kStateWords - 1; ++k) {
    const uint32_t y = (s[k] & kUpperMask) | (s[k + 1] & kLowerMask);
    s[k] = s[k - (kStateWords - kShift)] ^ (y >> 1) ^ mt_matrix_table[s[k + 1] & 1u];
  }
  const uint32_t y = (s[kStateWords - 1] & kUpperMask) | (s[0] & kLowerMask);
  s[kStateWords - 1] = s[kShift - 1] ^ (y >> 1) ^ mt_matrix_table[s[0] & 1u];
}

// The exact word rounded to the nearest float (ties to even); the largest words become 2^32.
float word_to_float(uint32_t w) { return static_cast<float>(w); }

// Word 0 gives -1, 0x80000000 gives 0, and the top words round up to 2^32 and give exactly 1.
float signed_variate(uint32_t w) {
  return std::fma(word_to_float(w), kRandomSignedScale, -1.0f);
}

}  // namespace

uint32_t lcg_seed = 0x2545F491u;

// With index 0 the next draws temper the state as it stands; over zero-filled words each of them
// would be 0.
void rng_clear_index(MtRandom& g) { g.index = 0; }

void rng_seed(MtRandom& g, uint32_t seed) {
  g.state[0] = seed;
  for (uint32_t i = 1; i < kStateWords; ++i) {
    const uint32_t prev = g.state[i - 1];
    g.state[i] = 1812433253u * (prev ^ (prev >> 30)) + i;
  }
  g.index = kStateWords;
}

uint32_t rng_next_u32(MtRandom& g) {
  if (g.index >= kStateWords) {
    regenerate(g.state);
    g.index = 0;
  }
  uint32_t y = g.state[g.index];
  g.index += 1;
  // Tempering changes only the copy; the next regeneration needs the raw state words.
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

// Words from 0xFFFFFF80 up round to 2^32 and return s itself, so a caller scaling to an array
// index must handle the upper end.
float rng_float(MtRandom& g, float s) {
  const float unit = word_to_float(rng_next_u32(g)) * kRandomUnitScale;
  return unit * s;
}

float rng_float_signed(MtRandom& g, float s) { return signed_variate(rng_next_u32(g)) * s; }

void rng_vec3_in_cube(Vec4& out, MtRandom& g, float s) {
  out.z = rng_float_signed(g, s);
  out.y = rng_float_signed(g, s);
  out.w = kOrigin;
  out.x = rng_float_signed(g, s);
}

// About 52 percent of tries (pi/6) land in the ball, so the number of words consumed varies from
// call to call.
void rng_vec3_in_sphere(Vec4& out, MtRandom& g, float r) {
  Vec4 t;
  for (;;) {
    rng_vec3_in_cube(t, g, 1.0f);
    const float length_sq = ((t.z * t.z + t.w * t.w) + t.x * t.x) + t.y * t.y;
    if (!(length_sq > 1.0f)) break;
  }
  out.x = t.x * r;
  out.y = t.y * r;
  out.z = t.z * r;
  out.w = t.w * r;
}

void rng_point_in_square(Point2& out, MtRandom& g, float h) {
  out.y = rng_float_signed(g, h);
  out.x = rng_float_signed(g, h);
}

int32_t rng_int_range(MtRandom& g, int32_t lo, int32_t hi) {
  const uint32_t w = rng_next_u32(g);
  // Unsigned subtraction keeps wide ranges from overflowing. With lo = 5, hi = 8 and w = 10, n is
  // 3 and the result is 5 + 1 = 6. A hi below lo wraps to a huge n, so callers must keep hi >= lo.
  const uint32_t n = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo);
  // An empty range has nothing to pick from; the word is still consumed so the sequence of
  // draws does not depend on the range.
  if (n == 0) return lo;
  return static_cast<int32_t>(static_cast<uint32_t>(lo) + w % n);
}

void rng_axis_direction(Vec4& out, float wv) {
  const uint32_t k = rng_next_u32(game_rng) % 6u;
  out.x = axis_table_x[k];
  out.y = axis_table_y[k];
  out.z = axis_table_z[k];
  out.w = wv;
}

void lcg_vec3_in_sphere(Vec4& out, float s) {
  auto step = [] {
    lcg_seed = lcg_seed * 214013u + 2531011u;
    const uint32_t v = (lcg_seed >> 16) & 0x7FFFu;
    // The scale is not a power of two, so a separate multiply and add could round differently and
    // change which points are rejected.
    return std::fma(static_cast<float>(v), kRandomShortScale, -1.0f);
  };
  float x;
  float y;
  float z;
  do {
    z = step();
    y = step();
    x = step();
  } while (x * x + y * y + z * z > 1.0f);
  out.x = x * s;
  out.y = y * s;
  out.z = z * s;
  out.w = kOrigin * s;
}

void vec4_transform_mat4(Vec4& out, const Vec4& v, const Mat4& m) {
  const float in[4] = {v.x, v.y, v.z, v.w};
  float mm[16];
  for (int i = 0; i < 16; ++i) mm[i] = m.m[i];
  float r[4];
  for (int j = 0; j < 4; ++j) {
    // Elements 12 to 14 are added in full when w is 1 and drop out when w is 0.
    r[j] = in[0] * mm[j] + in[1] * mm[4 + j] + in[2] * mm[8 + j] + in[3] * mm[12 + j];
  }
  out.x = r[0];
  out.y = r[1];
  out.z = r[2];
  out.w = r[3];
}

}  // namespace title
