/*
 * Opens the press-start page, sends both its back and its alternate back action to
 * main_menu_return, and fills its header with a highlighted glyph followed by the continue hint.
 */
#include "frontend/menu/frontend_colours.h"
#include "frontend/pages/hub_pages.h"
#include "render/text/text_box.h"
#include "strings/fixed_texts.h"

namespace title {

void menu_open_start_page() {
  menu_open({.back = main_menu_return, .title = StringId::kPressStart});
  menu_set_header_callback(start_page_header);
  menu_set_alt_back_handler(main_menu_return);
}

void start_page_header(TextBox* box) {
  text_box_add_printf(box, *frontend_colour(kColourHighlight), "%s", HINT_GLYPH_51);
  text_box_add_string(box, *frontend_colour(kColourText), StringId::kHintContinue);
}

}  // namespace title
