// The help of the six single-player modes: one page per help kind 0..5 (a mode's per-user slot:
// kind k explains mode slot_to_mode(k)), each with the mode's name, the controls diagram with
// the functions the mode uses, a column of the mode's objects drawn as in play with captions,
// and a few paragraphs. The help topic list (page 9) opens them from the options; the game-mode
// page opens them on a mode's first choice (one item, which starts the game) and on X (none).
#pragma once

#include <cstdint>

#include "frontend/menu/menu_state.h"

namespace title {

inline constexpr int32_t kHelpKindCount = 6;

// The help topic list (page 9, title 66): the six mode items in the mode page's order, over the
// game while one runs (else over the main menu's backdrop), back to the option list. In a game of
// modes 0..5 a non-zero `reset` puts the cursor on that mode's topic.
void menu_open_help_list(uint8_t reset);
// The topic list's select handler: items kClassic..kTerritory open their mode's help page, whose
// back handler returns to the list with its cursor kept; other ids do nothing.
void help_topic_select(SessionInput* controls, MenuItemRef item);
// Back handler of a help page opened from the list: menu_open_help_list(0).
void help_page_back(SessionInput* controls, MenuItemRef item);
// A help page of kind 0..5 with the caller's back handler; with a handler the page has the one
// item `item_id` whose select runs it (the mode page's first choice starts the game through it).
// A kind outside 0..5 opens nothing and is logged.
void menu_open_help_page(int32_t kind, MenuHandler back_handler, int32_t item_id,
                         MenuHandler item_handler);
// The help kind of a mode item (28..33 -> 0, 5, 1, 3, 2, 4); -1 for any other id.
int32_t help_kind_of_item(int32_t item_id);

// The page draws, one per kind.
void help_draw_kind0();
void help_draw_kind1();
void help_draw_kind2();
void help_draw_kind3();
void help_draw_kind4();
void help_draw_kind5();
// The draw of kind 0..5; null for any other kind.
MenuDrawCallback help_page_draw_of_kind(int32_t kind);

// The help pages' input: on a page without items A and X leave through the back handler with cue
// 23 (nothing without one); otherwise the default navigation (Start leaves with cue 24 and B with
// cue 23 on an item-less page; with the start item A or Start starts, B leaves, X does nothing).
void help_page_input(SessionInput* controls);
// Header hints: with an item, start and back; without, leave; then the back text.
void help_page_header(TextBox* box);
// The standard band, the three content panels down to layout_y, and the title (string
// title_id, fitted to the band).
void help_page_draw_frame(int32_t title_id);
// Item-draw callback that draws nothing (the help pages' item is not shown as a row).
void menu_item_draw_none(MenuItemRef item, bool selected, bool disabled);
// Enabled predicate that always answers true.
bool menu_predicate_true(MenuItemRef item);

}  // namespace title
