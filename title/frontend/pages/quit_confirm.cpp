#include "frontend/pages/hub_pages.h"
#include "frontend/pages/menu_actions.h"

namespace title {

// Page 0, so it always opens on "no".
void menu_open_quit_confirm() {
  menu_open({.back = main_menu_return, .title = StringId::kExitToSystem});
  menu_set_header_callback(menu_hint_header);
  menu_add_item(StringId::kNo, main_menu_return, nullptr, 0, nullptr, 0, nullptr);
  menu_add_item(StringId::kYes, leave_to_system, nullptr, 0, nullptr, 0, nullptr);
}

}  // namespace title
