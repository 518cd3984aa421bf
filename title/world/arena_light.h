// The arena's resting light: the spring grid's lines and the wall bands show only what the light
// map holds, and the map holds only glows, so an empty arena would be black. Each frame a field of
// dim overlapping glow sprites covers the arena (and a sprite's reach past its walls), tinted a
// little by the colour field, so the lattice and the walls are always faintly lit; shots, exhaust
// and explosions add their own light to it. Main thread only, inside the frame's object fill.
#pragma once

#include <cstdint>

#include "foundation/vector_types.h"

namespace title {

// Spacing of the sprites' centres (arena units) and their half size: a Gaussian spot of this
// half size has a deviation of about 0.48 x the spacing, so the overlapping field is flat to 1%.
// Each sprite's square is drawn whole into the light map, about 13 times over each texel: a
// closer spacing is flatter but costs the software rasteriser more.
inline constexpr float arena_light_step = 140.0f;
inline constexpr float arena_light_half_size = 250.0f;
// The light each sprite adds at its centre, before the grid's fade, and its colour: a cool blue,
// mixed with this share of the colour field's colour at the sprite.
inline constexpr float arena_light_level = 0.068f;
inline constexpr Vec4 arena_light_colour{0.45f, 0.6f, 1.0f, 1.0f};
inline constexpr float arena_light_field_share = 0.35f;

// Sprites one step apart over the arena and one step past each wall, into the glow sprite batch;
// each at arena_light_level x `fade`. Nothing when fade is not above 0 or the arena is empty.
// Returns the number of sprites drawn.
int32_t arena_light_draw(float fade);

}  // namespace title
