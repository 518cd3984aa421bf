// Sample objects of the help pages: the outline of a data-module shape drawn with the front end's
// glow lines at a screen position, tilted, turned and scaled, beside a word-wrapped caption that
// explains it. The named forms look the shape up by its export name first, so a sample is the
// very outline the game draws. Nothing is kept between calls and nothing allocates; main thread
// only, inside a page's draw.
#pragma once

#include <cstdint>

#include "foundation/vector_types.h"

namespace title {

struct Shape;

// Screen (layout) point that maps to the origin of the overlay's drawing space, and the factor
// from layout units to its units: the overlay camera shows 923.8 units over the 360 layout rows.
inline constexpr float SAMPLE_ORIGIN_X = 320.0f;
inline constexpr float SAMPLE_ORIGIN_Y = 180.0f;
inline constexpr float SAMPLE_SPACE_SCALE = 2.5661f;
// Third component of every sample's forward axis; a tilt of this size leans the outline 45
// degrees away from the screen.
inline constexpr float SAMPLE_DEPTH = 2.0f;
// The caption column: left edge, text scale, line gap, wrap width; the object column's x.
inline constexpr float SAMPLE_CAPTION_X = 374.0f;
inline constexpr float HELP_TEXT_SCALE = 7.0f;
inline constexpr float SAMPLE_CAPTION_PITCH = 3.0f;
inline constexpr float SAMPLE_CAPTION_WIDTH = 222.0f;
inline constexpr float SAMPLE_OBJECT_X = 350.0f;
// The object sits level with the middle of a short caption, never further than this below its
// top.
inline constexpr float SAMPLE_OBJECT_DROP_MAX = 8.0f;
// Text scales of a missing shape's name and of the placeholder (a bullet before paragraphs).
inline constexpr float SAMPLE_NAME_SCALE = 5.0f;
inline constexpr float SAMPLE_PLACEHOLDER_SCALE = 5.0f;
// Space below each caption.
inline constexpr float SAMPLE_ROW_GAP = 7.0f;

// Draws the first outline of `description` at screen (x, y): the outline's points are scaled
// (first coordinate negated), turned by `angle` about the forward axis, then oriented by the
// basis of forward (tilt.x, tilt.y, SAMPLE_DEPTH) and `up`. An `up` parallel to that forward
// gives no basis: the outline is then drawn flat (turned and scaled only), as the game draws a
// flat shape. A null description draws nothing. `tilt` is read as two floats.
void sample_draw_shape(const float* tilt, const Shape* description, const Vec4& up,
                       const Vec4& colour, float x, float y, float angle, float scale);
// Draws the caption (string caption_id) wrapped from (SAMPLE_CAPTION_X, y) and beside it, at
// SAMPLE_OBJECT_X, the shape; or, without a description, `label` in its place; or, with neither,
// the placeholder. Answers the caption's height plus SAMPLE_ROW_GAP: the object's size plays no
// part.
float sample_draw_captioned(int32_t caption_id, const float* tilt, const char* label,
                            const Shape* description, const Vec4& up, const Vec4& colour, float y,
                            float angle, float scale);
// Looks up the shape exported as `name` (its up axis and outline) and draws it captioned; a name
// not exported, or whose record or outline no longer resolves, shows the name instead.
float sample_draw_named_captioned(int32_t caption_id, const float* tilt, const char* name,
                                  const Vec4& colour, float y, float angle, float scale);
// The same look-up, drawn at (x, y) without a caption; a missing shape draws nothing at all.
void sample_draw_named(const float* tilt, const char* name, const Vec4& colour, float x, float y,
                       float angle, float scale);

}  // namespace title
