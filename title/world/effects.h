// The world's other layers as the frame draws them: the background point field, the background
// effect and the floating score texts.
#pragma once

#include "foundation/vector_types.h"

namespace title {

// The background point field.
void background_points_draw();
// Cycling glow lines across the arena while the background effect runs, into the object pair.
void effect_draw_background();
// The floating score texts, into the text line pair.
void floating_texts_draw();

// The colour of the colour field at the point, shifted by the phase offset.
void effect_colour_cycle(Vec4& out, const Vec4& point, float phase_offset);

}  // namespace title
