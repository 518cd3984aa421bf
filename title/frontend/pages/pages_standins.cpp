// Stand-ins for the front end's pages not built yet: each opens a labelled placeholder with the
// back handler and items the real page would have, so the page graph and the menu trace can be
// followed. When a page lands, delete its stand-in here in the same commit.
#include "frontend/pages/help_pages.h"
#include "frontend/pages/hub_pages.h"
#include "frontend/pages/join_page.h"
#include "frontend/pages/options_pages.h"
#include "frontend/pages/placeholder_page.h"
#include "game/flow/session.h"

namespace title {

namespace {

constexpr int32_t kTitleJoinPage = 67;
constexpr int32_t kTitleOptions = 5;
constexpr int32_t kTitleControls = 17;
constexpr int32_t kTitleVolume = 18;

void OptionsBack(SessionInput* controls, MenuItemRef item) {
  if (session_is_in_game() != 0) {
    pause_menu_return(controls, item);
  } else {
    main_menu_return(controls, item);
  }
}
void OpenHelpList(SessionInput*, MenuItemRef) { menu_open_help_list(1); }
void OpenControls(SessionInput*, MenuItemRef) { menu_open_controls_options(); }
void OpenVolume(SessionInput*, MenuItemRef) { menu_open_volume_options(); }
void OpenCredits(SessionInput*, MenuItemRef) { menu_open_credits(); }

}  // namespace


void menu_open_join_page(uint32_t /*reset_cursor*/) { placeholder_page_open(kTitleJoinPage, main_menu_return); }
void join_page_reset(int32_t /*owner_pad*/) {}

void menu_open_options(uint32_t /*reset_cursor*/) {
  placeholder_page_open(kTitleOptions, OptionsBack);
  menu_set_alt_back_handler(nullptr);
  menu_add_item(15, OpenHelpList, nullptr, 0, nullptr, 0, nullptr);
  menu_add_item(17, OpenControls, nullptr, 0, nullptr, 0, nullptr);
  menu_add_item(18, OpenVolume, nullptr, 0, nullptr, 0, nullptr);
  if (session_is_in_game() == 0) menu_add_item(19, OpenCredits, nullptr, 0, nullptr, 0, nullptr);
}
void options_reopen(SessionInput*, MenuItemRef) { menu_open_options(0); }
void menu_open_controls_options() { placeholder_page_open(kTitleControls, options_reopen); }
void menu_open_volume_options() { placeholder_page_open(kTitleVolume, options_reopen); }

}  // namespace title
