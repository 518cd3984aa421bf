// The blocks of the menu draw, each in its own file; menu_draw runs them in order. Each reads the
// menu state and moves its layout_y past what it drew.
#pragma once

#include "foundation/vector_types.h"

namespace title {

struct TextBox;
struct MenuItem;

// The colours every block shares for one frame.
struct MenuDrawColours {
  Vec4 fade;  // the fade level in all four components
  Vec4 zero;  // UI_K0 in all four components
};

// The header panel and its text box, when the page has a header callback and headers are on.
void menu_draw_header(const MenuDrawColours& colours);
// The standard rows, centred, above the base line, with their side bars.
void menu_draw_item_list(const MenuDrawColours& colours);
// The title panel and text above the list, with the spinners on flagged pages.
void menu_draw_title();
// The current user's name and the four slot glyphs with that user's lit.
void menu_draw_user_name(const MenuDrawColours& colours);

// Fills a fresh box with an item's label: its label callback, or its id as a string id.
void menu_fill_label(TextBox* box, const MenuItem& item);

}  // namespace title
