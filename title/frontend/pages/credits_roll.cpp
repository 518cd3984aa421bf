/*
 * Shows a table of styled text lines as an endless vertical roll. credits_open_table selects the
 * table, registers the page's callbacks with the menu and has credits_layout give each line its
 * height in the roll. From then on credits_input moves the shared scroll position and wraps it at
 * the laid-out total, while credits_draw prints the lines that fall inside the view at that
 * position.
 */
#include "frontend/pages/credits_roll.h"

#include <cmath>

#include "frontend/menu/frontend_colours.h"
#include "frontend/menu/menu_state.h"
#include "frontend/menu/ui_panels.h"
#include "frontend/pages/options_pages.h"
#include "strings/fixed_texts.h"
#include "foundation/frame_clock.h"
#include "render/text/stroke_text.h"
#include "render/text/text_box.h"
#include "strings/string_slots.h"
#include "runtime/kernel/log.h"

namespace title {

namespace {

// The space shifts only the line itself down from the layout cursor; the advance moves the cursor
// on for the next line.
struct CreditStyle {
  float space;
  float advance;
  float scale;
  int32_t colour;  // a colour-table entry; -1: plain white
};

// Indexed by a line's kind, so the order of the rows matters.
constexpr CreditStyle kCreditStyles[5] = {
    {CREDITS_SPACE_A, CREDITS_ADVANCE_A, CREDITS_SCALE_0, 3},
    {CREDITS_SPACE_B, CREDITS_ADVANCE_B, CREDITS_SCALE_1, 3},
    {CREDITS_STEP_C, CREDITS_ADVANCE_C, CREDITS_SCALE_1, 4},
    {UI_K0, CREDITS_STEP_C, CREDITS_SCALE_1, 2},
    {CREDITS_SPACE_A, CREDITS_ADVANCE_A, CREDITS_SCALE_4, 2},
};
// With no advance, a line of an unlisted kind leaves the cursor where it was, and the next line is
// placed from the same height.
constexpr CreditStyle kPlainStyle{UI_K0, UI_K0, UI_K1, -1};

const CreditStyle& StyleOf(int32_t kind) {
  return kind >= 0 && kind < 5 ? kCreditStyles[kind] : kPlainStyle;
}

// Not owned: the table must stay alive while the page is open.
CreditLine* open_table = credit_lines;

// The hint line under the roll: how to leave it.
void credits_header(TextBox* box) {
  text_box_add_printf(box, *frontend_colour(kColourHighlight), "%s", HELP_HINT_BACK_GLYPH);
  text_box_add_string(box, *frontend_colour(kColourText), StringId::kHintBack);
}

// Signed square: keeps the direction, softens small deflections.
float SignedSquare(float v) { return v * std::fabs(v); }

}  // namespace

// Roles, never people: the game is made by its team.
CreditLine credit_lines[] = {
    {4, "PRISMORA", 0.0f},
    {1, "An arena of light and geometry", 0.0f},
    {0, "Made by", 0.0f},
    {3, "The Prismora team", 0.0f},
    {0, "Game", 0.0f},
    {2, "Design", 0.0f},
    {3, "The game design team", 0.0f},
    {2, "Programming", 0.0f},
    {3, "The engine team", 0.0f},
    {3, "The gameplay team", 0.0f},
    {3, "The front end team", 0.0f},
    {2, "Vector art", 0.0f},
    {3, "The graphics team", 0.0f},
    {0, "Sound", 0.0f},
    {2, "Audio engine", 0.0f},
    {3, "The audio team", 0.0f},
    {2, "Music and effects", 0.0f},
    {3, "The sound design team", 0.0f},
    {0, "Languages", 0.0f},
    {2, "Translations", 0.0f},
    {3, "German, French, Spanish and Italian", 0.0f},
    {0, "Testing", 0.0f},
    {2, "Play testing", 0.0f},
    {3, "Everyone who played it", 0.0f},
    {0, "Built with", 0.0f},
    {3, "SDL2, OpenGL, libepoxy, Dear ImGui", 0.0f},
    {3, "spdlog, fmt, toml++", 0.0f},
    {3, "libpng, libjpeg, zlib, Opus", 0.0f},
    {1, "Thank you for playing", 0.0f},
    {kCreditEnd, nullptr, 0.0f},
};

CreditsScroll credits_scroll = {UI_K0, UI_K0, UI_K1};

void menu_open_credits() { credits_open_table(credit_lines); }

// The layout writes each line's y into the table, so it must be writable and end with a kCreditEnd
// entry, the only thing that stops the loops. The pointer is set first because credits_layout
// walks open_table.
void credits_open_table(CreditLine* table) {
  open_table = table;
  menu_open({.back = options_reopen, .draw = credits_draw, .input = credits_input});
  menu_set_alt_back_handler(options_reopen);
  menu_set_header_callback(credits_header);
  menu_set_hide_user_name(1);
  credits_layout();
}

// Also rewinds the roll to its start, so a second call on an open page makes it jump back.
void credits_layout() {
  credits_scroll = {UI_K0, UI_K0, UI_K1};
  float c = CREDITS_START_Y;
  for (int32_t i = 0; open_table[i].kind != kCreditEnd; ++i) {
    const CreditStyle& style = StyleOf(open_table[i].kind);
    if (i == 0) {
      // The first line sits exactly at the start, whatever its kind's space.
      open_table[i].y = c;
      // Takes the space off again, as if the cursor had begun that much higher. With a start of
      // 100, a space of 10 and an advance of 20, the line sits at 100 and the cursor moves to 110.
      c = (c + style.advance) - style.space;
    } else {
      open_table[i].y = c + style.space;
      c = c + style.advance;
    }
  }
  // The total includes the starting offset, and it is the distance after which credits_input wraps
  // the scroll.
  credits_scroll.total = c;
  TITLE_LOG_DEBUG(menu_log_category(), "credits roll over %.1f units", double(c));
}

void credits_draw() {
  const float b = credits_scroll.brightness;
  for (int32_t i = 0; open_table[i].kind != kCreditEnd; ++i) {
    const CreditLine& line = open_table[i];
    const float d = line.y - credits_scroll.scroll;
    // Lines exactly on either bound are still drawn. Each line has one position per frame, so the
    // top of the roll does not follow its end until the scroll wraps.
    if (d < CREDITS_VIEW_TOP || d > CREDITS_VIEW_BOTTOM) continue;
    const CreditStyle& style = StyleOf(line.kind);
    const Vec4 c = style.colour >= 0 ? *frontend_colour(style.colour) : Vec4{UI_K1, UI_K1, UI_K1, UI_K1};
    // Brightness scales the colour but leaves alpha alone.
    text_printf_centred(CREDITS_X, d, style.scale, style.scale, Vec4{c.x * b, c.y * b, c.z * b, c.w},
                        LABEL_FORMAT, line.text != nullptr ? line.text : "");
  }
}

void credits_input(SessionInput* controls) {
  // Squaring turns a deflection of 0.5 into 0.25 and -0.5 into -0.25. Both sticks and the triggers
  // add up, so the sum can pass the limits applied below.
  float input = SignedSquare(controls->left_y) + SignedSquare(controls->right_y);
  input = input - SignedSquare(controls->left_trigger);
  input = input + SignedSquare(controls->right_trigger);
  // Both limits test the same unlimited sum. A NaN passes both tests and is caught at the end,
  // where the scroll falls back to 0.
  const float raw = input;
  if (CREDITS_INPUT_LOW - raw >= 0) input = CREDITS_INPUT_LOW;
  if (raw - UI_K1 >= 0) input = float(UI_CEILING);
  // With no input the roll moves at the base speed.
  const float speed = std::fma(input, CREDITS_SPEED_GAIN, CREDITS_BASE_SPEED);
  CreditsScroll& s = credits_scroll;
  // Scaled by the frame time, so the speed does not depend on the frame rate.
  s.scroll = std::fma(speed, frame_time, s.scroll);
  // A zero or broken height would make every remainder NaN and the roll vanish for good.
  const float h =
      std::isfinite(s.total) && s.total >= kCreditsMinTotal ? s.total : kCreditsMinTotal;
  // fmod keeps the sign of its first argument, so rolling backwards needs two passes. With h =
  // 1000, a scroll of -2300 becomes -300 here and 700 in the second pass, while a scroll already
  // in range comes out unchanged apart from rounding.
  const float s1 = std::fmod(s.scroll + h, h);
  const float s2 = std::fmod(s1 + h, h);
  s.scroll = std::isfinite(s2) ? s2 : UI_K0;
  menu_default_navigation(controls);
}

}  // namespace title
