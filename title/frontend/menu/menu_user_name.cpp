#include "flow/session.h"
#include "frontend/menu/menu_draw_parts.h"
#include "frontend/menu/menu_layout.h"
#include "frontend/menu/menu_state.h"
#include "online/user_slots.h"
#include "render/text/stroke_text.h"
#include "strings/fixed_texts.h"

namespace title {

namespace {

constexpr int32_t kSlotGlyphFirst = 17;  // the four player-slot glyphs are codes 17 to 20
constexpr int32_t kUserSlots = 4;

}  // namespace

// Shown only in the menus (idle or paused); the four slot glyphs overlap at one place so only
// the current user's lit one stands out.
void menu_draw_user_name(const MenuDrawColours& colours) {
  if (session_get_current_user() < 0 || !session_is_idle_or_paused() ||
      menu_state.hide_user_name != 0) {
    return;
  }
  const int32_t u = session_get_current_user();
  if (u < 0 || u >= kUserSlots) return;
  const char* name = user_slot_get(u)->name;
  const float wn = text_measure(name) * MENU_TEXT_SCALE + MENU_NAME_PAD;
  text_printf_centred(MENU_CENTRE_X, MENU_NAME_Y, MENU_TEXT_SCALE, MENU_TEXT_SCALE, colours.fade,
                      LABEL_FORMAT, name);
  const float xg = MENU_CENTRE_X - wn * CENTRE_FACTOR - MENU_NAME_PAD;
  for (int32_t k = 0; k < kUserSlots; ++k) {
    const float g = k == u ? ICON_LIT : ICON_GREY;
    const Vec4 colour{ICON_GREY * colours.fade.x, g * colours.fade.y, ICON_GREY * colours.fade.z,
                      UI_K1 * colours.fade.w};
    text_printf_right(xg, MENU_NAME_Y, MENU_TEXT_SCALE, MENU_TEXT_SCALE, colour, SLOT_GLYPH_FORMAT,
                      kSlotGlyphFirst + k);
  }
}

}  // namespace title
