// The game-mode page (page 3): the six single-player modes as tiles in two columns of three, the
// cursor moved over the grid, the friends' list of the selected mode scrolled with the shoulders,
// triggers and right stick, X for the mode's help, Y for its online leaderboard; choosing an
// unlocked mode starts its game (after its help page the first time). Also the mode lock and
// unlock commands for scripted runs.
#pragma once

#include <cstdint>

#include "foundation/game_modes.h"
#include "frontend/game_flow_pages.h"  // menu_open_mode_select, which the flow opens
#include "frontend/menu/menu_state.h"

namespace title {

inline constexpr int32_t kModeItemCount = 6;
// The item ids in display order (left column top to bottom, then the right column); each is
// also the string id of the mode's name.
inline constexpr int32_t kModeItemIds[kModeItemCount] = {
    StringId::kBlitz,   StringId::kTerritory, StringId::kClassic,
    StringId::kUnarmed, StringId::kLastStand, StringId::kGauntlet};

// Top of the tile area: the tiles fill the band from here down to the menu's layout_y.
inline constexpr float MT_TOP = 48.0f;

// Page state, alive for the whole run (all 0 at start).
extern float mode_page_phase;        // the locked tiles' pulse, within one period around 0
extern float friends_scroll;         // part of a row scrolled, in rows
extern int32_t friends_scroll_hold;  // frames before a part row is dropped

// Opens the page; refresh_friends non-zero restarts the friends' board for the current user.
void menu_open_mode_page(uint8_t refresh_friends);
// menu_open_mode_page(0): the back handler of the help and online leaderboard pages.
void mode_page_return(SessionInput* controls, MenuItemRef item);
// menu_open_mode_page(1): the continuation of the main menu's save check.
void mode_page_continue(SessionInput* controls, MenuItemRef item);

// Ids 28..33 to modes 1, 2, 0, 3, 4, 5; any other id -1.
GameMode menu_item_to_mode(int32_t id);
// Whether the item's mode is unlocked for the current user.
bool mode_item_enabled(MenuItemRef item);
// A new mode opens its help page with one item that starts the game; else the game starts.
void mode_item_select(SessionInput* controls, MenuItemRef item);
// Starts the game of an unlocked mode: the in-game page, the mode's set-up, the pad's claim.
void mode_item_start(SessionInput* controls, MenuItemRef item);
void mode_page_input(SessionInput* controls);
// Moves the cursor on the 2 x 3 grid by up, down, left and right bits; true when it moved
// (then the pulse restarts with cue 22). A locked mode refuses the cursor.
bool mode_grid_move(uint32_t bits);
void mode_page_header(TextBox* box);
void mode_page_draw();
// 0 locks every mode but mode 0 and clears progress; 1 unlocks all at full progress; 2 unlocks
// one more step along the chain. Saves the current user's settings; nothing without a user.
void mode_unlock_command(int32_t argument);

// Draws one mode tile (the page's item-draw callback).
void mode_tile_draw(MenuItemRef item, bool selected, bool disabled);

}  // namespace title
