// The pages of the profile layer: the online leaderboard of one board and the score page after
// a game.
#pragma once

#include <cstdint>

#include "frontend/menu/menu_state.h"

namespace title {

// The online leaderboard page of board 0..5 with the caller's back handler; its read starts when
// the user is online.
void menu_open_online_leaderboard(int32_t board, MenuHandler back_handler, uint8_t flag);
// The score page after a game; the session's owner becomes the current user, and the friends'
// list opens with the user's own row about in the middle.
void menu_open_leaderboards();
// The score page's input: scrolls its friends' list by stick and shoulders (cue 22 on a move),
// then the default navigation, whose back leaves the page.
void local_board_input(SessionInput* controls);

// The first friends' row the score page shows, 0..max(rows - 8, 0); kept between openings.
extern int32_t score_page_top_row;

}  // namespace title
