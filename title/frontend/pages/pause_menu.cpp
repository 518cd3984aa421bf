/*
 * Builds the pause menu over the in-game backdrop, with back bound to the same handler as Resume,
 * and gives other pages a way to return to it.
 */
#include "frontend/game_flow_pages.h"
#include "frontend/pages/hub_pages.h"
#include "frontend/pages/ingame_page.h"
#include "frontend/pages/menu_actions.h"

namespace title {

void menu_open_pause_menu(uint32_t reset_cursor) {
  menu_open_choices({.page = kPauseMenuPage, .back = pause_resume, .draw = ingame_backdrop_draw,
                     .reset_cursor = reset_cursor, .title = StringId::kPaused},
                    {{StringId::kResume, pause_resume},
                     {StringId::kOptions, options_select},
                     {StringId::kLeaderboards, leaderboard_list_select},
                     {StringId::kAchievements, achievements_select},
                     {StringId::kEndGame, end_game_select}});
}

// Has a menu handler's signature so that options_back can hand it to dialog_show as the
// continuation.
void pause_menu_return(SessionInput* /*controls*/, MenuItemRef /*item*/) { menu_open_pause_menu(0); }

}  // namespace title
