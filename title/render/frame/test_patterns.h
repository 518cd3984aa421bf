// Display test patterns: a developer switch (`test_pattern_mode`) replaces the scene by one of
// eight patterns (brightness and hue ramps, single and random lines, a page of text) that then go
// through the same high-range path, bloom and composite as the scene. Also the screen-space line
// drawers the patterns use.
#pragma once

#include <cstdint>

#include "foundation/random.h"
#include "foundation/vector_types.h"

namespace title {

// The patterns' own generator (pattern 3): the game's generator is never drawn from, so turning a
// pattern on during play changes nothing of the game.
extern MtRandom test_pattern_random;

// Draws the pattern `test_pattern_mode` selects (0..7); nothing for any other value. The scene
// pass calls it after clearing the scene surface. Pattern 7 leaves the text pair reset.
void test_pattern_draw();

// One line in pixels (viewport transform off, identity matrix, `line_core_program`), drawn at
// once with additive blending when `additive` is non-zero, else opaque; kTestLineWidth wide, or
// `width` for the wide variant. The line width is back at kLevelHigh afterwards. A line whose
// vertices cannot be reserved is skipped.
void draw_line_2d(const Point2& p0, const Point2& p1, const Vec4& colour, uint32_t additive);
// colour0 at p0, colour1 at p1.
void draw_line_2d_gradient(const Point2& p0, const Point2& p1, const Vec4& colour0,
                           const Vec4& colour1, uint32_t additive);
void draw_line_2d_wide(const Point2& p0, const Point2& p1, const Vec4& colour, uint32_t additive,
                       float width);

// out.y = amplitude x (first word x kRandomUnit), then out.x from the following word: a point of
// [0, amplitude]^2. Two words drawn from `generator`.
void random_offset(Point2& out, MtRandom& generator, float amplitude);

}  // namespace title
