/*
 * Opens the main menu and handles its start item, which leads to the mode page directly or through
 * a save check. Opening the menu clears the current user, so a handler that needs one sets it
 * again from the pad that chose.
 */
#include "flow/session.h"
#include "frontend/pages/hub_pages.h"
#include "frontend/pages/main_backdrop.h"
#include "frontend/pages/menu_actions.h"
#include "frontend/pages/mode_page.h"
#include "frontend/popup_dialog.h"
#include "online/profile_tasks.h"
#include "online/settings_record.h"

namespace title {

void menu_open_main(uint32_t reset_cursor) {
  menu_open_choices({.page = kMainMenuPage, .draw = main_menu_draw, .reset_cursor = reset_cursor},
                    {{StringId::kPlay, main_start_select},
                     {StringId::kMultiplayer, multiplayer_select},
                     {StringId::kLeaderboards, leaderboard_list_select},
                     {StringId::kAchievements, achievements_select},
                     {StringId::kOptions, options_select},
                     {StringId::kExit, exit_select}});
  session_clear_current_user();
}

void main_menu_return(SessionInput* /*controls*/, MenuItemRef /*item*/) { menu_open_main(0); }

void main_start_select(SessionInput* controls, MenuItemRef /*item*/) {
  if (!menu_pad_ready(controls)) return;
  const int32_t pad = controls->pad_index;
  session_set_current_user(pad);
  if (settings_is_stored(pad) != 0) {
    menu_open_mode_page(1);
    return;
  }
  // First start for this pad: the load is requested before the dialog, whose continuation
  // mode_page_continue opens the mode page just as the stored case does.
  settings_load_for_user(pad);
  dialog_show_save_check(mode_page_continue, main_menu_draw);
}

}  // namespace title
