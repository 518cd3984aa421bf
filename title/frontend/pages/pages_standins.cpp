// Stand-ins for the front end's pages not built yet: each opens its page with its items and
// title but no handlers (only the main menu's play item opens the mode page), so the page graph
// and the menu trace can be followed. When a page lands, delete its stand-in here in the same
// commit.
#include "frontend/pages/help_pages.h"
#include "frontend/pages/hub_pages.h"
#include "frontend/pages/join_page.h"
#include "frontend/pages/main_backdrop.h"
#include "frontend/pages/mode_page.h"
#include "online/mode_slots.h"

namespace title {

namespace {

constexpr int32_t kMainMenuPage = 1;
constexpr int32_t kMainMenuItems[] = {1, 2, 4, 16, 5, 7};

// Its backdrop, and play opening the mode page.
void MainStartSelect(SessionInput* /*controls*/, MenuItemRef /*item*/) { menu_open_mode_page(1); }

}  // namespace

void menu_open_main(uint32_t reset_cursor) {
  menu_open(kMainMenuPage, nullptr, main_menu_draw, reset_cursor, nullptr, 0);
  for (int32_t id : kMainMenuItems) {
    menu_add_item(id, id == 1 ? MainStartSelect : nullptr, nullptr, 0, nullptr, 0, nullptr);
  }
}

void main_menu_return(SessionInput*, MenuItemRef) { menu_open_main(0); }

// The help page of a slot: titled with its mode's name, with the one item of a first choice.
void menu_open_help_page(int32_t slot, MenuHandler back_handler, int32_t item_id,
                         MenuHandler item_handler) {
  constexpr int32_t kModeNameByMode[] = {30, 28, 29, 31, 32, 33};
  const int32_t mode = slot_to_mode(slot);
  menu_open(0, back_handler, nullptr, 1, nullptr, mode >= 0 ? kModeNameByMode[mode] : 0);
  menu_set_alt_back_handler(back_handler);
  if (item_id != 0) menu_add_item(item_id, item_handler, nullptr, 0, nullptr, 0, nullptr);
}

void menu_open_join_page(uint32_t reset_cursor) {
  constexpr int32_t kJoinPage = 6;
  constexpr int32_t kJoinTitle = 67;
  menu_open(kJoinPage, main_menu_return, nullptr, reset_cursor, nullptr, kJoinTitle);
}

}  // namespace title
