// The credits roll (a transient page opened from the option list outside a game): the credit
// lines laid out once by their kind, then scrolled up the screen without end at a steady speed
// that the sticks and triggers speed up, slow down or reverse. A, Start, B and Back all return
// to the option list. The opener is menu_open_credits (frontend/pages/options_pages.h).
#pragma once

#include <cstdint>

#include "frontend/menu/menu_state.h"

namespace title {

// One credit line: kind 0..4 picks its spacing, size and colour (other kinds get no spacing and
// a plain white style); kind 5 ends the table. y is written by credits_layout.
struct CreditLine {
  int32_t kind;
  const char* text;
  float y;
};

inline constexpr int32_t kCreditEnd = 5;

// The roll: the list position at the top of the view (kept in [0, total)), the list's height
// and the brightness factor on every line's red, green and blue.
struct CreditsScroll {
  float scroll;
  float total;
  float brightness;
};

// The title's credits, ended by a kind-5 line.
extern CreditLine credit_lines[];
extern CreditsScroll credits_scroll;

// Spacing before a line and advance of the layout cursor (they include the space), by kind: 0
// section headings, 1 sub-headings, 2 roles, 3 names, 4 the title line. The gap from one line to
// the next is its advance - its space + the next line's space.
inline constexpr float CREDITS_SPACE_A = 24.0f;
inline constexpr float CREDITS_ADVANCE_A = 38.0f;
inline constexpr float CREDITS_SPACE_B = 14.0f;
inline constexpr float CREDITS_ADVANCE_B = 24.0f;
inline constexpr float CREDITS_STEP_C = 11.0f;
inline constexpr float CREDITS_ADVANCE_C = 20.0f;
// Text scales: section headings, role and name lines, the title line.
inline constexpr float CREDITS_SCALE_0 = 11.0f;
inline constexpr float CREDITS_SCALE_1 = 7.0f;
inline constexpr float CREDITS_SCALE_4 = 18.0f;

// Where the layout starts, the window of positions drawn, the centre of every line. The roll
// starts with its heading half way down the window, so the page is never an empty field.
inline constexpr float CREDITS_START_Y = 170.0f;
inline constexpr float CREDITS_VIEW_TOP = 50.0f;
inline constexpr float CREDITS_VIEW_BOTTOM = 296.0f;
inline constexpr float CREDITS_X = 320.0f;
// List units per second without input, added per unit of combined input, and the lowest
// combined input (so full reverse runs the roll backwards at twice the base speed). The base
// speed is one pixel a frame at 720 lines.
inline constexpr float CREDITS_BASE_SPEED = 30.0f;
inline constexpr float CREDITS_SPEED_GAIN = 90.0f;
inline constexpr float CREDITS_INPUT_LOW = -1.0f;
// The smallest list height the roll wraps by: a table laid out to no height (a zero start and
// no advances) would take remainders by zero.
inline constexpr float kCreditsMinTotal = 1.0f;

// Opens the page with `table` as its lines (the title's credits by default). Tests pass their
// own table, which must end with a kind-5 line and outlive the page.
void credits_open_table(CreditLine* table);
// Lays the table out (each line's y by its kind) and restarts the roll at the top at full
// brightness.
void credits_layout();
// The page's draw: every line whose place on screen lies in the view window, centred.
void credits_draw();
// The page's input: moves the roll by the speed the sticks and triggers give, wraps it into the
// list's height, then the default navigation (every button leaves to the option list).
void credits_input(SessionInput* controls);

}  // namespace title
