// Stand-ins for the front end's routines until they are built. When the front end lands its real
// routine, delete its stand-in here in the same commit.
#include "frontend/frontend_render.h"
#include "frontend/pages/hub_pages.h"
#include "frontend/pages/ingame_page.h"
#include "frontend/pages/main_backdrop.h"
#include "frontend/pages/mode_page.h"
#include "render/device/render_constants.h"

namespace title {

float composite_bloom_factor = kLevelHigh;

Vec4 frontend_highlight_colour{1.0f, 0.8f, 0.2f, 1.0f};

// The mode page: its title and six mode items without handlers; B goes back to the main menu.
void menu_open_mode_page(uint8_t /*refresh_friends*/) {
  menu_open(3, main_menu_return, nullptr, 0, nullptr, 65);
  constexpr int32_t kModeItems[] = {30, 33, 28, 32, 31, 29};
  for (int32_t id : kModeItems) menu_add_item(id, nullptr, nullptr, 0, nullptr, 0, nullptr);
}
void menu_open_mode_select() { menu_open_mode_page(1); }
void mode_page_continue(SessionInput*, MenuItemRef) { menu_open_mode_page(1); }
void mode_unlock_command(int32_t /*argument*/) {}

void menu_open_ingame_page() { menu_open(0, nullptr, ingame_page_draw, 0, nullptr, 0); }
void ingame_page_draw() {}
void ingame_backdrop_draw() {}

void main_menu_draw() {}
void main_backdrop_draw() {}

}  // namespace title

// The pages the game flow opens, until the front end lands them: each opens an empty page, so the
// page trace still shows where the flow went.
#include "frontend/game_flow_pages.h"

namespace title {

JoinSlot join_slots[kJoinSlotCount] = {};
int32_t selected_game_entry = 0;
int32_t competitive = 0;

void menu_open_mode_select(SessionInput* /*controls*/) {
  menu_open(0, nullptr, nullptr, 1, nullptr, 0);
}

}  // namespace title
