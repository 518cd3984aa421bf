#include "frontend/frontend_render.h"
#include "frontend/menu/menu_state.h"
#include "frontend/strings/string_slots.h"

namespace title {

// The page's own drawing, then the string module's hook. The standard parts of the menu draw
// (header, item list, title, user name) and the game's overlay are not drawn yet, so pages
// that rely on them (the main menu's list) show only what their draw callback adds.
void frontend_render() {
  if (menu_state.draw_callback != nullptr) menu_state.draw_callback();
  strings_render_hook();
}

}  // namespace title
