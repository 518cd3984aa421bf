/*
 * Lists the game modes and opens the online leaderboard of the one chosen. One table supplies both
 * the rows and the lookup from item id to board, so the two cannot disagree. The board page gets a
 * back handler that reopens this list, and each opening tests again whether a game is running to
 * pick the backdrop and where back leads.
 */
#include "frontend/pages/hub_pages.h"
#include "frontend/pages/ingame_page.h"
#include "frontend/pages/main_backdrop.h"
#include "frontend/pages/menu_actions.h"
#include "flow/session.h"
#include "frontend/pages/leaderboard_pages.h"

namespace title {

namespace {

// Wide enough that the six mode names line up in one column in every language.
constexpr float LEADERBOARD_LIST_WIDTH = 200.0f;

// The six mode items in display order, each with its online leaderboard.
struct ModeBoard {
  int32_t item;
  int32_t board;
};
// Board numbers follow the order of kBoardNameIds, not the display order: kTerritory is the second
// row but board 5.
constexpr ModeBoard kModeBoards[] = {
    {StringId::kBlitz, 0},   {StringId::kTerritory, 5}, {StringId::kClassic, 1},
    {StringId::kUnarmed, 3}, {StringId::kLastStand, 4}, {StringId::kGauntlet, 2},
};

}  // namespace

int32_t leaderboard_list_board(int32_t item_id) {
  for (const ModeBoard& m : kModeBoards) {
    if (m.item == item_id) return m.board;
  }
  // An id outside the table gives -1, on which leaderboard_list_item_select opens nothing.
  return -1;
}

void menu_open_leaderboard_list(uint32_t reset_cursor) {
  if (session_is_in_game() != 0) {
    menu_open({.page = kLeaderboardListPage, .back = pause_menu_return, .draw = ingame_backdrop_draw,
               .reset_cursor = reset_cursor, .title = StringId::kLeaderboards});
  } else {
    menu_open({.page = kLeaderboardListPage, .back = main_menu_return, .draw = main_backdrop_draw,
               .reset_cursor = reset_cursor, .title = StringId::kLeaderboards});
  }
  menu_set_layout_float(LEADERBOARD_LIST_WIDTH);
  menu_set_header_callback(menu_hint_header_back);
  for (const ModeBoard& m : kModeBoards) {
    menu_add_item(m.item, leaderboard_list_item_select, nullptr, 0, nullptr, 0, nullptr);
  }
}

void leaderboard_list_return(SessionInput* /*controls*/, MenuItemRef /*item*/) {
  menu_open_leaderboard_list(0);
}

void leaderboard_list_select(SessionInput* controls, MenuItemRef /*item*/) {
  // A pad without a signed-in user still gets the list; during a game the current user stays
  // unchanged.
  if (menu_pad_signed_in(controls) && session_is_in_game() == 0) {
    session_set_current_user(controls->pad_index);
  }
  menu_open_leaderboard_list(0);
}

void leaderboard_list_item_select(SessionInput* /*controls*/, MenuItemRef item) {
  const int32_t board = leaderboard_list_board(item.id);
  if (board < 0) return;
  menu_open_online_leaderboard(board, leaderboard_list_return, 0);
}

}  // namespace title
