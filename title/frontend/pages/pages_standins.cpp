// Stand-ins for the front end's pages not built yet: each opens its page with its items and
// title but no handlers, so the page graph and the menu trace can be followed. When a page
// lands, delete its stand-in here in the same commit.
#include "frontend/pages/hub_pages.h"

namespace title {

namespace {

constexpr int32_t kMainMenuPage = 1;
constexpr int32_t kMainMenuItems[] = {1, 2, 4, 16, 5, 7};

}  // namespace

void menu_open_main(uint32_t reset_cursor) {
  menu_open(kMainMenuPage, nullptr, nullptr, reset_cursor, nullptr, 0);
  for (int32_t id : kMainMenuItems) menu_add_item(id, nullptr, nullptr, 0, nullptr, 0, nullptr);
}

void main_menu_return(SessionInput*, MenuItemRef) { menu_open_main(0); }

}  // namespace title
