// The score page after a game (a transient page, id 0): the page title and one of three views by
// the kind of game just played: single player (the last and best result of the mode, its eight
// recent results and the friends' scores of its leaderboard), co-op (the same records from the
// co-op tables, no friends) or versus (the game's standings by side and the standings by player
// since the players joined). It has no items; the profile layer opens it and moves its friends'
// list. Every frame redraws the chosen view from the records; nothing here writes them.
#pragma once

#include <cstdint>

#include "frontend/menu/menu_state.h"

namespace title {

// The page draw callback: panel, title, then the view.
void score_page_draw();
// The header: the A glyph and "continue".
void score_page_header(TextBox* box);
// Back (and A or Start, the alternative back): the mode selection.
void score_page_back(SessionInput* controls, MenuItemRef item);

// The views' lower limit: layout_y as the menu draw leaves it, but never below where the wait
// for a game's saves, which draws this page under its own title, leaves it.
float score_content_bottom();

void score_view_single();
void score_view_coop();
void score_view_versus();

// The versus tables, headings at y.
void score_table_sides(float y);
void score_table_players(float y);
// qsort order of pad indices for the player table: joined pads first, then the higher points
// total, then the lower pad.
int score_player_compare(const void* a, const void* b);
// The first control entry of the pad, or -1 (also for an entry count of 0 or less).
int32_t score_find_control_entry(int32_t pad);
// The glyph code of a player's control mark on the row of control entry `entry`: v + 12 when the
// entry is both or neither of the slot's controls, 2v + 22 when only its first, 2v + 21 when only
// its second (v the slot's mark index).
int32_t score_control_mark(int32_t entry, int32_t slot_index);

}  // namespace title
