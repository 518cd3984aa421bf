#include "frontend/pages/placeholder_page.h"

#include "frontend/pages/menu_actions.h"

namespace title {

// Without items A leads back as well as B, so a walk never gets stuck on a placeholder.
void placeholder_page_open(int32_t title_string_id, MenuHandler back_handler) {
  menu_open(0, back_handler, nullptr, 0, nullptr, title_string_id);
  menu_set_alt_back_handler(back_handler);
  menu_set_header_callback(menu_hint_header_back);
}

}  // namespace title
