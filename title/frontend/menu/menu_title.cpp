#include <cmath>

#include "frontend/menu/frontend_colours.h"
#include "frontend/menu/menu_draw_parts.h"
#include "frontend/menu/menu_layout.h"
#include "frontend/menu/menu_state.h"
#include "strings/fixed_texts.h"
#include "frontend/menu/ui_panels.h"
#include "strings/string_slots.h"
#include "render/batch/wide_lines.h"
#include "render/text/text_paragraph.h"

namespace title {

namespace {

constexpr int32_t kSpinnerSegments = 8;

float TitleHeight(float sx, float wrap, const char* text) {
  return text_printf_wrapped_height(sx, MENU_TITLE_SCALE_Y, MENU_TEXT_SCALE, wrap, LABEL_FORMAT,
                                    text) +
         MENU_TITLE_MARGIN;
}

// One spinner: a leading segment in the value colour and seven fading ones behind it, each an
// outer arc and an inner arc mirrored about the centre. The angle runs on from spinner to spinner.
void DrawSpinner(float cx, float cy, float mirror, float& angle) {
  for (int32_t k = 0; k < kSpinnerSegments; ++k) {
    Vec4 colour = *frontend_colour(kColourHighlight);
    if (k != 0) {
      const Vec4& text = *frontend_colour(kColourText);
      const float f = UI_K1 / float(k);
      colour = {text.x * f, text.y * f, text.z * f, text.w * f};
    }
    const float a1 = angle + SPIN_HALF_ARC;
    const float a2 = angle - SPIN_HALF_ARC;
    auto x = [&](float r, float side, float q) { return cx + side * std::cos(q) * mirror * r; };
    auto y = [&](float r, float q) { return cy + std::sin(q) * r; };
    draw_wide_line(x(SPIN_OUTER_R, 1, a2), y(SPIN_OUTER_R, a2), x(SPIN_OUTER_R, 1, a1),
                   y(SPIN_OUTER_R, a1), colour);
    draw_wide_line(x(SPIN_INNER_R, -1, a2), y(SPIN_INNER_R, a2), x(SPIN_INNER_R, -1, a1),
                   y(SPIN_INNER_R, a1), colour);
    angle += SPIN_STEP;
  }
}

// A title's glyph width and panel height: a title too tall at the first glyph width is
// narrowed once, whatever height that gives.
struct TitleFit {
  float sx, h;
};

TitleFit FitTitle(const char* text, float wrap) {
  TitleFit fit{MENU_TITLE_SCALE_X, TitleHeight(MENU_TITLE_SCALE_X, wrap, text)};
  if (fit.h > MENU_TITLE_MAX_H) {
    fit.sx = MENU_TITLE_SCALE_Y;
    fit.h = TitleHeight(fit.sx, wrap, text);
  }
  return fit;
}

float TitleWrap(uint8_t flagged) {
  return flagged != 0 ? MENU_TITLE_WRAP_W_FLAGGED : MENU_TITLE_WRAP_W;
}

}  // namespace

float menu_title_block_height(int32_t title_string_id, uint8_t flagged) {
  return FitTitle(strings_get(uint32_t(title_string_id)), TitleWrap(flagged)).h + MENU_TEXT_SCALE;
}

void menu_draw_title() {
  const char* text = strings_get(uint32_t(menu_state.title_string_id));
  const float wrap = TitleWrap(menu_state.title_flag);
  const auto [sx, h] = FitTitle(text, wrap);
  menu_state.layout_y -= h + MENU_TEXT_SCALE;
  const float top = menu_state.layout_y;
  ui_draw_panel(UI_K0, top, MENU_RIGHT_X, top + h, frontend_colour(kColourPanel),
                PANEL_NO_LEFT | PANEL_NO_RIGHT);
  text_printf_wrapped(MENU_CENTRE_X, top + MENU_TEXT_SCALE, sx, MENU_TITLE_SCALE_Y, MENU_TEXT_SCALE,
                      kParagraphCentred, kParagraphTop, wrap, *frontend_colour(kColourText),
                      LABEL_FORMAT, text);
  if (menu_state.title_flag == 0) return;
  float angle = -(SPIN_SPEED * menu_state.clock);
  const float cy = top + h * CENTRE_FACTOR;
  DrawSpinner(SPIN_X_A, cy, UI_K1, angle);
  DrawSpinner(SPIN_X_B, cy, SPIN_MIRROR_B, angle);
}

}  // namespace title
