#include "frontend/pages/hub_pages.h"
#include "frontend/pages/menu_actions.h"

namespace title {

// Page 0, so it always opens on "no".
void menu_open_quit_confirm() {
  menu_open_choices({.back = main_menu_return, .title = StringId::kExitToSystem},
                    {{StringId::kNo, main_menu_return}, {StringId::kYes, leave_to_system}});
}

}  // namespace title
