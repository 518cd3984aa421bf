// The front end's side of the flow's record of front-end routines (flow/frontend_calls.h).
#include "flow/frontend_calls.h"
#include "frontend/game_flow_pages.h"
#include "frontend/pages/score_page.h"

namespace title {

void open_local_scores(SessionInput* /*controls*/, MenuItemRef /*item*/) {
  menu_open_leaderboards();
}

void frontend_calls_install_pages() {
  frontend_calls_install({
      frontend_update,
      frontend_render,
      menu_update,
      menu_log_open_page,
      menu_open_intro,
      menu_open_main,
      menu_open_start_page,
      menu_open_mode_select,
      menu_open_ingame_page,
      menu_open_pause_menu,
      // The wait for the game's saves shows the results table it leads to: the game's objects
      // are gone by then and its grid fades, so the scoreboard would stand over a black field.
      [] { dialog_show(open_local_scores, score_page_draw, 0); },
      dialog_mark_award_pending,
      dialog_mark_save_pending,
  });
}

}  // namespace title
