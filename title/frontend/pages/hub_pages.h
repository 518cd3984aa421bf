// The hub pages the other pages return to: the start page, the main menu (page 1), the pause
// menu (page 2), the leaderboard list (page 8) and the exit confirmation, with their return
// handlers and the item handlers of their own.
#pragma once

#include <cstdint>

#include "frontend/game_flow_pages.h"  // the start page and the main menu, which the flow opens
#include "frontend/menu/menu_state.h"

namespace title {

void start_page_header(TextBox* box);

// The leaderboard list (page 8): one online leaderboard per single-player mode; over the game
// and back to the pause menu while a game runs, else over the backdrop and back to the main menu.
void menu_open_leaderboard_list(uint32_t reset_cursor);
// The exit confirmation (page 0): "no" and B go back to the main menu, "yes" leaves the title.
void menu_open_quit_confirm();

// Reopen their page keeping its cursor: back handlers and dialog continuations.
void main_menu_return(SessionInput* controls, MenuItemRef item);
void pause_menu_return(SessionInput* controls, MenuItemRef item);
void leaderboard_list_return(SessionInput* controls, MenuItemRef item);

// Main menu item kPlay: a signed-in pad becomes the current user; a stored record opens the mode
// page, any other runs the popup dialog's save check first.
void main_start_select(SessionInput* controls, MenuItemRef item);
// Main and pause menu item kLeaderboards: outside a game a signed-in pad becomes the current
// user; then the leaderboard list.
void leaderboard_list_select(SessionInput* controls, MenuItemRef item);
// Leaderboard list items kClassic..kTerritory: the online leaderboard of the item's mode; other
// ids nothing.
void leaderboard_list_item_select(SessionInput* controls, MenuItemRef item);
// The online leaderboard a leaderboard-list item opens (kClassic..kTerritory -> 1, 2, 0, 4, 3, 5);
// -1 otherwise.
int32_t leaderboard_list_board(int32_t item_id);

}  // namespace title
