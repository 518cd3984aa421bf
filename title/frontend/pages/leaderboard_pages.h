// The pages of the profile layer: the online leaderboard of one board and the score page after
// a game.
#pragma once

#include <cstdint>

#include "frontend/menu/menu_state.h"
#include "online/leaderboard_view.h"
#include "strings/string_ids.h"

namespace title {

// The name of each board, by board index: what the leaderboard page's title and the system's
// gamer card call it.
inline constexpr uint32_t kBoardNameIds[kLeaderboardBoardCount] = {
    StringId::kBoardBlitz,   StringId::kBoardClassic,   StringId::kBoardGauntlet,
    StringId::kBoardUnarmed, StringId::kBoardLastStand, StringId::kBoardTerritory};

// The online leaderboard page of board 0..5 with the caller's back handler; its read starts when
// the user is online. opened_from_mode_page: the page's Y (0x1000) also goes back.
void menu_open_online_leaderboard(int32_t board, MenuHandler back_handler,
                                  uint8_t opened_from_mode_page);
// The online leaderboard page's callbacks: the view as offline, loading, no rows or ten row
// slots; the legend; the input (highlight, pages, view, gamer card, back).
void online_board_draw();
void online_board_header(TextBox* box);
void online_board_input(SessionInput* controls);
// One row at (x, y), the top left of its slot: rank (none for rank 0), name, score (the
// placeholder for rank 0).
void leaderboard_draw_row(bool selected, const LeaderboardRow& row, bool even, bool own,
                          float x, float y);

// The phase of the loading animation: advanced in every drawn frame with a read in flight.
extern float online_board_loading_clock;
// The score page's input: scrolls its friends' list by stick and shoulders (cue 22 on a move),
// then the default navigation, whose back leaves the page.
void local_board_input(SessionInput* controls);

// The first friends' row the score page shows, 0..max(rows - 8, 0); kept between openings.
extern int32_t score_page_top_row;

}  // namespace title
