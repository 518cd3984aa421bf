// The actions the main menu and the pause menu share: the ways out of the menu tree (join page,
// options, the system's sign-in and achievements screens, back into the game, ending the game,
// leaving the title), the page of plain choices they and the confirmations open, and the hint
// headers most list pages use.
#pragma once

#include <initializer_list>

#include "foundation/vector_types.h"
#include "frontend/menu/menu_state.h"

namespace title {

// An item that only selects: its string id and what choosing it does.
struct MenuChoice {
  int32_t id;
  MenuHandler handler;
};
// Opens a page of choices under the move and select hints: the menus and the confirmations.
void menu_open_choices(const MenuOpen& page, std::initializer_list<MenuChoice> choices);

// The pad that chose the item (the controls' pad index) has a signed-in user.
bool menu_pad_signed_in(const SessionInput* controls);
// Asks for the system's sign-in screen (one pane, no flags); the menu stays as it is.
void menu_show_signin();
// Whether the pad that chose the item may act for its user: false for no pad (-1), and false
// with the sign-in screen for a pad nobody is signed in on.
bool menu_pad_ready(const SessionInput* controls);

// Main menu item kMultiplayer: a signed-in pad becomes the current user, its join slot is reset
// and the join page opens; otherwise the sign-in screen. Pad -1 does nothing.
void multiplayer_select(SessionInput* controls, MenuItemRef item);
// Main and pause menu item kOptions: a signed-in pad opens the option list (and, outside a game,
// becomes the current user); otherwise the sign-in screen. Pad -1 does nothing.
void options_select(SessionInput* controls, MenuItemRef item);
// Main and pause menu item kAchievements: pads 0..3 get the system's achievements screen when
// signed in, else the sign-in screen; any other pad nothing. The menu stays open underneath.
void achievements_select(SessionInput* controls, MenuItemRef item);
// Main menu item kExit: the exit confirmation.
void exit_select(SessionInput* controls, MenuItemRef item);
// Exit confirmation item kYes: waits for the profile queue through the popup dialog, so queued
// writes reach the disc, then closes the title as closing its window would (status 0).
void leave_to_system(SessionInput* controls, MenuItemRef item);
// The pause menu's back handler and item kResume: the paused game goes on.
void pause_resume(SessionInput* controls, MenuItemRef item);
// Pause menu item kEndGame: the end-game confirmation ("no" and B back to the pause menu).
void end_game_select(SessionInput* controls, MenuItemRef item);
// End-game confirmation item kYes: the game ends with reason 1 (back to the mode selection).
void end_game_confirm(SessionInput* controls, MenuItemRef item);

// Appends one hint to a header: the button glyphs, a small gap, the string; a wider gap before
// every pair but the first.
void menu_add_hint(TextBox* box, const char* glyphs, int32_t string_id, const Vec4& glyph_colour,
                   const Vec4& text_colour);

// The same in the header colours: glyphs in the highlight colour, the text in the text colour.
void menu_hint_pair(TextBox* box, const char* glyphs, int32_t string_id);
// Header of the main, pause and confirmation pages: move and select hints.
void menu_hint_header(TextBox* box);
// Header of the list pages that go back: move, select and back hints.
void menu_hint_header_back(TextBox* box);

}  // namespace title
