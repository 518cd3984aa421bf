// The actions the main menu and the pause menu share: the ways out of the menu tree (join page,
// options, the system's sign-in and achievements screens, back into the game, ending the game,
// leaving the title) and the hint headers most list pages use.
#pragma once

#include "foundation/vector_types.h"
#include "frontend/menu/menu_state.h"

namespace title {

// The pad that chose the item (the controls' pad index) has a signed-in user.
bool menu_pad_signed_in(const SessionInput* controls);
// Asks for the system's sign-in screen (one pane, no flags); the menu stays as it is.
void menu_show_signin();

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
