#include "flow/session.h"
#include "frontend/pages/hub_pages.h"
#include "frontend/pages/ingame_page.h"
#include "frontend/pages/menu_actions.h"

namespace title {

namespace {

// The game was given up from the pause menu: back to the mode selection.
constexpr int32_t kEndReasonQuit = 1;

}  // namespace

// Page 0, so it always opens on "no" (the pause menu comes back).
void end_game_select(SessionInput* /*controls*/, MenuItemRef /*item*/) {
  menu_open_choices({.back = pause_menu_return, .draw = ingame_backdrop_draw,
                     .title = StringId::kEndThisGame},
                    {{StringId::kNo, pause_menu_return}, {StringId::kYes, end_game_confirm}});
}

void end_game_confirm(SessionInput* /*controls*/, MenuItemRef /*item*/) {
  session_end_game(kEndReasonQuit);
}

}  // namespace title
