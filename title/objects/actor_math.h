// Arithmetic the world object classes share: turns and their reduction, the wall reflection and
// its factor, the random-word scales.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

#include "objects/game_object.h"

namespace title {

inline constexpr double k_turn = 2.0 * std::numbers::pi;  // one full turn, radians
inline constexpr double k_turn_inv = 1.0 / k_turn;
inline constexpr float k_rng_unit = 0x1p-32f;         // a word times this is in [0, 1)
inline constexpr float k_rng_signed_unit = 0x1p-31f;  // times this, minus 1: in [-1, 1)

// The reflection factor of the enemies' wall contacts, a shot's gate bounce and its shell
// deflection: 2 mirrors the normal component, keeping the speed.
inline constexpr float wall_reflect_factor = wall_bounce_factor;
// The appear pulses' fold (the data pools it with the wall bounce).
inline constexpr float appear_pulse_fold = 2.0f;
static_assert(wall_reflect_factor == 2.0f && appear_pulse_fold == 2.0f,
              "the reflection mirrors and the appear pulse folds at the same constant");

// An angle difference reduced to [-half turn, half turn]: the nearest whole number of turns is
// taken off, ties to even (so exactly half a turn stays half a turn, never grows). The double
// form reduces a difference formed in double precision (from an arc tangent) before rounding.
inline float angle_reduce_double(double difference) {
  const double turns = difference * k_turn_inv;
  return static_cast<float>((turns - std::nearbyint(turns)) * k_turn);
}
inline float angle_reduce(float difference) {
  return angle_reduce_double(static_cast<double>(difference));
}

// v -= n (v . n) wall_reflect_factor; the wall test has already moved the object back inside.
inline void velocity_reflect(Point2& v, const Point2& n) {
  const float d = v.x * n.x + v.y * n.y;
  v.x -= n.x * d * wall_reflect_factor;
  v.y -= n.y * d * wall_reflect_factor;
}

}  // namespace title

namespace title {

// No class's contact radius exceeds this; square searches that test circle overlap widen their
// square by it, so a large member centred in a cell outside the square is still reached.
inline constexpr float entity_radius_bound = 64.0f;

}  // namespace title
