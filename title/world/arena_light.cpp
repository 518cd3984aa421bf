/*
 * Covers the arena with a grid of equally sized glow sprites, each tinted by the colour field at
 * its own centre, working from the current extents on each call and keeping nothing between calls.
 */
#include "world/arena_light.h"

#include <cmath>

#include "render/batch/glow_lines.h"
#include "world/arena.h"
#include "world/effects.h"

namespace title {

int32_t arena_light_draw(float fade) {
  const float a = arena_extent_x;
  const float b = arena_extent_y;
  // Written as negations so NaN is refused too; positive extents also keep nx and ny from being 0
  // as divisors below.
  if (!(fade > 0.0f) || !(a > 0.0f) || !(b > 0.0f)) return 0;
  const float level = arena_light_level * (fade < 1.0f ? fade : 1.0f);
  // Whole steps across each axis, centred, plus one row and column past each wall so the light
  // stays flat up to the walls.
  const int32_t nx = static_cast<int32_t>(std::ceil(2.0f * a / arena_light_step));
  // At 500 x 330 this gives 8 columns 125 apart and 5 rows 132 apart; with the extra border, 10 x
  // 7 = 70 sprites.
  const int32_t ny = static_cast<int32_t>(std::ceil(2.0f * b / arena_light_step));
  const float sx = 2.0f * a / static_cast<float>(nx);
  const float sy = 2.0f * b / static_cast<float>(ny);
  const float f = arena_light_field_share;
  int32_t drawn = 0;
  for (int32_t j = -1; j <= ny; ++j) {
    const float y = -b + (static_cast<float>(j) + 0.5f) * sy;
    for (int32_t i = -1; i <= nx; ++i) {
      const float x = -a + (static_cast<float>(i) + 0.5f) * sx;
      Vec4 field;
      effect_colour_cycle(field, {x, y, 0.0f, 1.0f}, 0.0f);
      const Vec4 c{level * (arena_light_colour.x * (1.0f - f) + field.x * f),
                   level * (arena_light_colour.y * (1.0f - f) + field.y * f),
                   level * (arena_light_colour.z * (1.0f - f) + field.z * f), 1.0f};
      draw_glow_sprite({x, y, 0.0f, 1.0f}, c, arena_light_half_size);
      ++drawn;
    }
  }
  return drawn;
}

}  // namespace title
