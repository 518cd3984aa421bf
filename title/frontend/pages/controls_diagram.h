// The game-pad diagram: the pad picture with leader lines from its controls to the names of the
// three assignable functions (12, 13, 14), placed by the current user's option flags.
#pragma once

#include <cstdint>

namespace title {

// Draws the picture centred on (x, y), `width` wide, with the labels of the functions whose flag
// is non-zero (a hidden function's control shows a placeholder).
void ui_draw_controls_diagram(float x, float y, float width, uint8_t show12, uint8_t show13,
                              uint8_t show14);

}  // namespace title
