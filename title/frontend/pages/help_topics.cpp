// The help topic list and the openers of the help pages.
#include "frontend/pages/help_pages.h"
#include "frontend/pages/ingame_page.h"
#include "frontend/pages/main_backdrop.h"
#include "frontend/pages/menu_actions.h"
#include "frontend/pages/mode_page.h"
#include "frontend/pages/options_pages.h"
#include "objects/game_state.h"
#include "flow/session.h"
#include "online/mode_slots.h"
#include "runtime/kernel/log.h"

namespace title {

namespace {

// Wide enough that the six mode names line up in one column in every language.
constexpr float HELP_LIST_WIDTH = 200.0f;

// The topic index of a single-player mode: where its item stands in the list; -1 for others.
int32_t TopicOfMode(GameMode mode) {
  for (int32_t i = 0; i < kModeItemCount; ++i) {
    if (menu_item_to_mode(kModeItemIds[i]) == mode) return i;
  }
  return -1;
}

}  // namespace

int32_t help_kind_of_item(int32_t item_id) {
  const GameMode mode = menu_item_to_mode(item_id);
  return mode == kGameModeNone ? -1 : mode_to_slot(mode);
}

void menu_open_help_list(uint8_t reset) {
  const bool in_game = session_is_in_game() != 0;
  menu_open({.page = kHelpListPage, .back = options_reopen,
             .draw = in_game ? ingame_backdrop_draw : main_menu_draw, .reset_cursor = reset,
             .title = StringId::kHowToPlayTitle});
  menu_set_layout_float(HELP_LIST_WIDTH);
  menu_set_header_callback(menu_hint_header_back);
  for (int32_t id : kModeItemIds) {
    menu_add_item(id, help_topic_select, nullptr, 0, menu_predicate_true, 0, nullptr);
  }
  // Two-player games (modes 6 and 7) have no topic: the cursor stays where the open left it.
  if (in_game && reset != 0) {
    const int32_t topic = TopicOfMode(game_state.game_mode);
    if (topic >= 0) menu_set_cursor(topic);
  }
}

void help_topic_select(SessionInput* /*controls*/, MenuItemRef item) {
  const int32_t kind = help_kind_of_item(item.id);
  if (kind < 0) return;
  menu_open_help_page(kind, help_page_back, 0, nullptr);
}

void help_page_back(SessionInput* /*controls*/, MenuItemRef /*item*/) { menu_open_help_list(0); }

void menu_open_help_page(int32_t kind, MenuHandler back_handler, int32_t item_id,
                         MenuHandler item_handler) {
  if (kind < 0 || kind >= kHelpKindCount) {
    // Every caller derives the kind from a mode item; anything else is a caller's fault.
    TITLE_LOG_ERROR(menu_log_category(), "menu_open_help_page: kind %d outside 0..5; no page",
                    kind);
    return;
  }
  TITLE_LOG_DEBUG(menu_log_category(), "help page kind %d", kind);
  menu_open({.back = back_handler, .draw = help_page_draw_of_kind(kind), .input = help_page_input});
  menu_set_item_draw_callback(menu_item_draw_none);
  if (item_handler != nullptr) {
    menu_add_item(item_id, item_handler, nullptr, 0, nullptr, 0, nullptr);
  }
  menu_set_header_callback(help_page_header);
}

}  // namespace title
