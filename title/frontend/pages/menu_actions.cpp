/*
 * Carries out the menu choices that lead out of a page, and builds the hint headers. Handlers that
 * act for a user first check the pad through menu_pad_ready, which may put up the sign-in screen
 * instead; the choice is then dropped, not resumed, so the player has to select again. Leaving the
 * title goes through a dialog that calls CloseTitle as its continuation.
 */
#include "frontend/pages/menu_actions.h"

#include "runtime/kernel/log.h"
#include "runtime/kernel/title_state.h"
#include "runtime/online/achievements_ui.h"
#include "runtime/online/signin_ui.h"
#include "frontend/menu/frontend_colours.h"
#include "frontend/pages/hub_pages.h"
#include "frontend/pages/join_page.h"
#include "frontend/pages/options_pages.h"
#include "frontend/popup_dialog.h"
#include "strings/fixed_texts.h"
#include "flow/session.h"
#include "online/user_slots.h"
#include "render/text/text_box.h"

namespace title {

namespace {

// Space between one hint pair and the next, and between a glyph and its text.
constexpr float kHintPairGap = 10.0f;
constexpr float kHintGlyphGap = 1.5f;

}  // namespace

void menu_hint_pair(TextBox* box, const char* glyphs, int32_t string_id) {
  menu_add_hint(box, glyphs, string_id, *frontend_colour(kColourHighlight),
                *frontend_colour(kColourText));
}

namespace {

// The dialog's continuation when leaving: the title closes as if its window were closed.
void CloseTitle(SessionInput* /*controls*/, MenuItemRef /*item*/) {
  TITLE_LOG_INFO(menu_log_category(), "Leaving for the system menu (%s)", SYSTEM_MENU_PATH);
  // An empty page replaces the waiting screen, so nothing runs again while the window closes.
  menu_open({});
  zev::kernel::RequestTitleClose();
}

}  // namespace

bool menu_pad_signed_in(const SessionInput* controls) {
  const int32_t pad = controls->pad_index;
  // The range test comes first, so user_slot_get is reached only with a pad from 0 to 3.
  return pad >= 0 && pad <= 3 && user_slot_get(pad)->signin_state != 0;
}

void menu_show_signin() { zev::kernel::XShowSigninUI(1, 0); }

bool menu_pad_ready(const SessionInput* controls) {
  // Input without a pad is refused silently, since there is no user to ask to sign in.
  if (controls->pad_index == -1) return false;
  if (!menu_pad_signed_in(controls)) {
    menu_show_signin();
    return false;
  }
  return true;
}

void menu_open_choices(const MenuOpen& page, std::initializer_list<MenuChoice> choices) {
  menu_open(page);
  menu_set_header_callback(menu_hint_header);
  for (const MenuChoice& c : choices) {
    menu_add_item(c.id, c.handler, nullptr, 0, nullptr, 0, nullptr);
  }
}

void multiplayer_select(SessionInput* controls, MenuItemRef /*item*/) {
  if (!menu_pad_ready(controls)) return;
  session_set_current_user(controls->pad_index);
  // Clears every join slot, not only this pad's: the chooser is left as the one joined player,
  // with pairs off and layout 0.
  join_page_reset(controls->pad_index);
  menu_open_join_page(1);
}

void options_select(SessionInput* controls, MenuItemRef /*item*/) {
  if (!menu_pad_ready(controls)) return;
  menu_open_options(1);
  // During a game the current user is kept, even if another pad opens the options.
  if (session_is_in_game() == 0) session_set_current_user(controls->pad_index);
}

void achievements_select(SessionInput* controls, MenuItemRef /*item*/) {
  const int32_t pad = controls->pad_index;
  if (pad < 0 || pad > 3) return;
  const int32_t state = user_slot_get(pad)->signin_state;
  // Narrower than menu_pad_signed_in, which accepts any nonzero state: a value other than 1 or 2
  // leads to the sign-in screen here.
  if (state == 1 || state == 2) {
    zev::kernel::XShowAchievementsUI(uint32_t(pad));
  } else {
    menu_show_signin();
  }
}

void exit_select(SessionInput* /*controls*/, MenuItemRef /*item*/) { menu_open_quit_confirm(); }

void leave_to_system(SessionInput* /*controls*/, MenuItemRef /*item*/) {
  dialog_show_until_idle(CloseTitle, nullptr);
}

void pause_resume(SessionInput* /*controls*/, MenuItemRef /*item*/) { session_resume(); }

void menu_add_hint(TextBox* box, const char* glyphs, int32_t string_id, const Vec4& glyph_colour,
                   const Vec4& text_colour) {
  // Read before the glyph is added, because adding it changes the line count. In
  // menu_hint_header_back the three pairs therefore start with gaps of 0, 10 and 10.
  const bool first = box->lines_used == 0;
  // If no line comes back for the glyph, only the gaps are skipped; the text is still added.
  if (TextBoxLine* glyph = text_box_add_printf(box, glyph_colour, "%s", glyphs)) {
    glyph->gap_before = first ? 0.0f : kHintPairGap;
    glyph->gap_after = kHintGlyphGap;
  }
  text_box_add_string(box, text_colour, uint32_t(string_id));
}

void menu_hint_header(TextBox* box) {
  menu_hint_pair(box, HINT_GLYPH_44, StringId::kHintMove);
  menu_hint_pair(box, HINT_GLYPH_51, StringId::kHintSelect);
}

void menu_hint_header_back(TextBox* box) {
  menu_hint_header(box);
  menu_hint_pair(box, HELP_HINT_BACK_GLYPH, StringId::kHintBack);
}

}  // namespace title
