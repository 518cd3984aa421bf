// Stand-ins for the front end's pages not built yet: each opens a labelled placeholder with the
// back handler and items the real page would have, so the page graph and the menu trace can be
// followed. When a page lands, delete its stand-in here in the same commit.
#include "frontend/pages/controls_diagram.h"
#include "frontend/pages/help_pages.h"
#include "frontend/pages/hub_pages.h"
#include "frontend/pages/options_pages.h"
#include "frontend/pages/placeholder_page.h"

namespace title {

namespace {

constexpr int32_t kTitleCredits = 19;
constexpr int32_t kTitleHelpList = 66;
constexpr int32_t kFirstModeItem = 28;  // the mode names are items 28..33, help kinds 0..5
constexpr int32_t kModeItems[] = {30, 33, 28, 32, 31, 29};

void HelpListReturn(SessionInput*, MenuItemRef) { menu_open_help_list(0); }
void HelpTopic(SessionInput*, MenuItemRef item) {
  menu_open_help_page(item.id - kFirstModeItem, HelpListReturn, 0, nullptr);
}

}  // namespace

// The pad diagram draws nothing until it lands.
void ui_draw_controls_diagram(float /*x*/, float /*y*/, float /*width*/, uint8_t /*show12*/,
                              uint8_t /*show13*/, uint8_t /*show14*/) {}

void menu_open_credits() { placeholder_page_open(kTitleCredits, options_reopen); }

void menu_open_help_list(uint8_t /*reset*/) {
  placeholder_page_open(kTitleHelpList, options_reopen);
  menu_set_alt_back_handler(nullptr);
  for (int32_t id : kModeItems) menu_add_item(id, HelpTopic, nullptr, 0, nullptr, 0, nullptr);
}

void menu_open_help_page(int32_t kind, MenuHandler back_handler, int32_t item_id,
                         MenuHandler item_handler) {
  placeholder_page_open(kFirstModeItem + kind, back_handler);
  if (item_id != 0) {
    menu_set_alt_back_handler(nullptr);
    menu_add_item(item_id, item_handler, nullptr, 0, nullptr, 0, nullptr);
  }
}

}  // namespace title
