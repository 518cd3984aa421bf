// The option list (page 4) and its controls and volume pages. The pages change the current user's
// settings record at once, item by item, with left and right; the record is queued for writing
// only when the player leaves the option list after a change, and the popup dialog waits for the
// write before the main menu or the pause menu returns.
#pragma once

#include <cstdint>

#include "frontend/menu/menu_state.h"

namespace title {

struct TextBox;

// Set by every change on the option pages; cleared when the list opens with its reset flag, so
// changes on both pages lead to one write when the list is left.
extern uint8_t options_changed;

// The option list: help, controls, volume and, outside a game, the credits. reset_cursor's low
// byte set puts the cursor on the first item and forgets earlier changes.
void menu_open_options(uint32_t reset_cursor);
// Reopens the option list keeping its cursor and changes: the back handler of the pages opened
// from it.
void options_reopen(SessionInput* controls, MenuItemRef item);
// The controls page: the three control options and the pad diagram.
void menu_open_controls_options();
// The volume page: the two volumes and the two-way choice.
void menu_open_volume_options();
void menu_open_credits();

// Back handler of the option list: after a change, the user's record is queued for writing and
// the popup dialog waits for it; then the pause menu (in a game) or the main menu returns.
void options_back(SessionInput* controls, MenuItemRef item);
void options_header(TextBox* box);
void controls_options_draw();

// Select handlers of the adjustable items (they act on left and right only). Without a current
// user they change nothing: no record belongs to the page then.
void option_flag_bit0_change(SessionInput* controls, MenuItemRef item);
void option_flag_bit1_change(SessionInput* controls, MenuItemRef item);
void option_flag_bit2_change(SessionInput* controls, MenuItemRef item);
void volume_1_change(SessionInput* controls, MenuItemRef item);
void volume_2_change(SessionInput* controls, MenuItemRef item);
void choice_change(SessionInput* controls, MenuItemRef item);

// Label callbacks: the item's name, then its value at the row's right end with arrows towards
// the sides it can still move to.
void option_flag_bit0_label(TextBox* box);
void option_flag_bit1_label(TextBox* box);
void option_flag_bit2_label(TextBox* box);
void volume_1_label(TextBox* box);
void volume_2_label(TextBox* box);
void choice_label(TextBox* box);
void options_add_value_line(TextBox* box, const char* label_text, const char* value_text,
                            bool can_go_left, bool can_go_right);

}  // namespace title
