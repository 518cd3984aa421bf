/*
 * Holds the open page's state and the calls that build it and read it back. Opening a page clears
 * the item list, flags and optional callbacks, so setters and item additions take effect only when
 * they follow menu_open. Cursors live in a table indexed by page id, which lets them outlast a
 * page change. Opening also arms a one-shot flag that the first later call to menu_log_open_page
 * consumes.
 */
#include "frontend/menu/menu_state.h"

#include <cassert>
#include <cstdio>

#include "runtime/kernel/log.h"

namespace title {

MenuState menu_state;

namespace {

// The page's ids are listed once its items exist: at the first update after the open.
bool open_unlogged = false;

// Refers to the slot of the page open at the time of the call, so page_id must be within 0..9,
// which menu_open ensures.
int32_t& Cursor() { return menu_state.remembered_cursors[menu_state.page_id]; }

}  // namespace

uint16_t menu_log_category() {
  static const uint16_t id = zev::kernel::LogCategory("menu");
  return id;
}

void menu_open(const MenuOpen& page) {
  int32_t page_id = page.page;
  assert(page_id >= 0 && page_id < kMenuPageIds && "page id outside 0..9");
  // Repeats the assert's test because asserts vanish under NDEBUG, and a bad id would index
  // outside remembered_cursors.
  if (page_id < 0 || page_id >= kMenuPageIds) {
    TITLE_LOG_ERROR(menu_log_category(), "menu_open: page id %d outside 0..9; opened as page 0",
                    page_id);
    page_id = kTransientPage;
  }
  MenuState& m = menu_state;
  m.clock = UI_K0;
  m.min_list_width = UI_K0;
  m.pulse = UI_K0;
  m.page_id = page_id;
  m.back_handler = page.back;
  m.draw_callback = page.draw;
  m.input_callback = page.input;
  m.title_string_id = page.title;
  m.item_count = 0;
  m.hide_user_name = 0;
  m.title_flag = 0;
  m.layout_flag = 0;
  m.item_draw_callback = nullptr;
  m.header_callback = nullptr;
  m.alt_back_handler = nullptr;
  // Runs after page_id is set, so it clears the new page's slot. Only the low byte counts: 0x100
  // keeps the cursor.
  if ((page.reset_cursor & 0xFF) != 0 || page_id == kTransientPage) Cursor() = 0;
  open_unlogged = true;
}

void menu_add_item(int32_t id, MenuHandler select_handler, MenuTextCallback label_callback,
                   uint8_t adjustable, MenuPredicate enabled_predicate, int32_t value_string_id,
                   MenuTextCallback value_callback) {
  MenuState& m = menu_state;
  if (m.item_count >= kMenuMaxItems) return;
  assert((adjustable == 0 || select_handler != nullptr) && "adjustable item without a handler");
  if (adjustable != 0 && select_handler == nullptr) {
    TITLE_LOG_ERROR(menu_log_category(),
                    "menu_add_item: adjustable item %d has no handler; added as not adjustable", id);
    // The default navigation calls an adjustable item's handler on left and right without a null
    // test, so the flag must not stay set here.
    adjustable = 0;
  }
  // Values follow MenuItem's field order, which differs from the parameter order.
  m.items[m.item_count++] = {id, value_string_id, select_handler, label_callback,
                             enabled_predicate, adjustable, value_callback};
}

void menu_set_layout_float(float min_list_width) { menu_state.min_list_width = min_list_width; }
void menu_set_header_callback(MenuTextCallback callback) { menu_state.header_callback = callback; }
void menu_set_alt_back_handler(MenuHandler handler) { menu_state.alt_back_handler = handler; }
void menu_set_item_draw_callback(MenuItemDrawCallback callback) {
  menu_state.item_draw_callback = callback;
}
void menu_set_hide_user_name(uint8_t hide) { menu_state.hide_user_name = hide; }
void menu_set_layout_flag(uint8_t flag) { menu_state.layout_flag = flag; }
void menu_set_title(int32_t title_string_id) { menu_state.title_string_id = title_string_id; }
void menu_set_title_flag(uint8_t flag) { menu_state.title_flag = flag; }
// At pulse 0 the cosine is 1, so the selected label restarts at its brightest, 1.7.
void menu_reset_pulse() { menu_state.pulse = UI_K0; }

int32_t menu_current_page() { return menu_state.page_id; }
int32_t menu_get_cursor() { return Cursor(); }
int32_t menu_item_count() { return menu_state.item_count; }

int32_t menu_item_id_at(int32_t i) {
  return i >= 0 && i < menu_state.item_count ? menu_state.items[i].id : 0;
}

int32_t menu_selected_item_id() { return menu_item_id_at(Cursor()); }

MenuHandler menu_back_handler() { return menu_state.back_handler; }

void menu_log_open_page() {
  if (!open_unlogged) return;
  // Cleared before the level test, so a page opened with debug logging off is not listed if
  // logging is turned on later.
  open_unlogged = false;
  if (!zev::kernel::LogEnabled(menu_log_category(), zev::kernel::LogLevel::kDebug)) return;
  // An id takes at most 12 characters, a space and "-2147483648", so 24 items and the terminator
  // fit in 289 bytes.
  char ids[kMenuMaxItems * 12 + 1] = "";
  int used = 0;
  for (int32_t i = 0; i < menu_state.item_count; ++i) {
    used += std::snprintf(ids + used, sizeof ids - size_t(used), i ? " %d" : "%d",
                          menu_state.items[i].id);
  }
  TITLE_LOG_DEBUG(menu_log_category(), "page %d title %d items [%s] cursor %d", menu_state.page_id,
                  menu_state.title_string_id, ids, Cursor());
}

}  // namespace title
