#include "tests/online/neighbour_fakes.h"

#include "frontend/pages/hub_pages.h"
#include "frontend/popup_dialog.h"
#include "frontend/strings/string_slots.h"
#include "game/flow/session.h"

namespace prismora::test {
NeighbourCalls neighbours;
}  // namespace prismora::test

namespace title {

using prismora::test::neighbours;

uint8_t session_is_in_game() { return neighbours.in_game; }
int32_t session_get_current_user() { return neighbours.current_user; }
int32_t session_get_owner() { return neighbours.owner; }
void session_end_game(int32_t reason) { neighbours.end_game_reasons.push_back(reason); }
void menu_open_start_page() { ++neighbours.start_pages; }
DialogState popup_dialog{};
void dialog_show_save_check(MenuHandler, MenuDrawCallback) { ++neighbours.save_checks; }
const char* strings_get(uint32_t id) { return id == 130 ? "Player" : ""; }

}  // namespace title
