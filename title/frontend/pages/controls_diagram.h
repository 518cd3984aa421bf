// The game-pad diagram: the pad picture with leader lines from its controls to the names of the
// three assignable control functions (kSteer, kAimAndFire, kBomb), placed where the current
// user's option bits put them. The help pages hide some functions (a hidden function's control
// shows the placeholder kNotAssigned), the controls options page shows all three. Drawn from
// scratch on every call.
#pragma once

#include <cstdint>

namespace title {

// Text scale of every label and the lift of a two-label stack at the left stick.
inline constexpr float CONTROLS_LABEL_SCALE = 7.0f;
inline constexpr float CONTROLS_STACK_LIFT = 9.0f;
// Picture height per unit of width: the pad picture is 800 x 512.
inline constexpr float PAD_PICTURE_ASPECT = 0.64f;
// Leader lines in colour 1 are dimmed by this factor; the bracket's label sits this far above
// the bracket line.
inline constexpr float CONTROLS_LINE_DIM = 0.6f;
// Left-stick leader end and its two text lines, as y offsets from the anchor; then the same for
// the right stick. The left stick sits higher on the pad, so its lines are longer and both
// stacks end below the pad.
inline constexpr float LEADER0_LENGTH = 78.0f;
inline constexpr float LABEL0_LINE1_DY = 81.0f;
inline constexpr float LABEL0_LINE2_DY = 90.0f;
inline constexpr float LEADER1_LENGTH = 58.0f;
inline constexpr float LABEL1_LINE1_DY = 61.0f;
inline constexpr float LABEL1_LINE2_DY = 70.0f;
// The bracket line lies this far above anchor 2; its label gets the span less this margin.
inline constexpr float BRACKET_RISE = 14.0f;
inline constexpr float BRACKET_MARGIN = 8.0f;

// Draws the pad picture centred on (x, y), `width` wide, and the labels of the functions whose
// show flag is non-zero (show12 is always set by the callers). Reads the current user's option
// bits (user 0's record without a current user) and the six anchor tunables on every call.
void ui_draw_controls_diagram(float x, float y, float width, uint8_t show12, uint8_t show13,
                              uint8_t show14);

}  // namespace title
