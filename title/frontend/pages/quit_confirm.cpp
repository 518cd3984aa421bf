#include "frontend/pages/hub_pages.h"
#include "frontend/pages/menu_actions.h"

namespace title {

namespace {

constexpr int32_t kTitleExit = 115;
constexpr int32_t kItemYes = 22;
constexpr int32_t kItemNo = 23;

}  // namespace

// Page 0, so it always opens on "no".
void menu_open_quit_confirm() {
  menu_open(0, main_menu_return, nullptr, 0, nullptr, kTitleExit);
  menu_set_header_callback(menu_hint_header);
  menu_add_item(kItemNo, main_menu_return, nullptr, 0, nullptr, 0, nullptr);
  menu_add_item(kItemYes, leave_to_system, nullptr, 0, nullptr, 0, nullptr);
}

}  // namespace title
