// The menu framework: one global MenuState holds the open page (its callbacks, up to 24 items,
// a clock, the highlight pulse, layout flags) and a remembered cursor for each page id 0..9.
// A page is opened by menu_open, then setters, then one menu_add_item per item in display order.
#pragma once

#include <cstdint>
#include <numbers>

#include "audio/cues/cue_ids.h"
#include "flow/session_input.h"
#include "strings/string_ids.h"

namespace title {

struct TextBox;

inline constexpr int32_t kMenuMaxItems = 24;
inline constexpr int32_t kMenuPageIds = 10;  // page ids 0..9; 0 is every transient page

// The page ids, the one list: a page with an id of its own remembers its cursor between visits;
// every other page (dialogs, draw-only and one-off pages) is transient.
inline constexpr int32_t kTransientPage = 0;
inline constexpr int32_t kMainMenuPage = 1;
inline constexpr int32_t kPauseMenuPage = 2;
inline constexpr int32_t kModePage = 3;
inline constexpr int32_t kOptionsPage = 4;
inline constexpr int32_t kJoinPage = 6;
inline constexpr int32_t kLeaderboardListPage = 8;
inline constexpr int32_t kHelpListPage = 9;

// The reset value of the clock, the pulse and the list width (and the low end of fractions).
inline constexpr float UI_K0 = 0.0f;
// The full level of the front end (fade, colour alpha).
inline constexpr float UI_K1 = 1.0f;

// Identifies an item to a callback: its index (-1: no item) and id (0: none).
struct MenuItemRef {
  int32_t index;
  int32_t id;
};

using MenuInputCallback = void (*)(SessionInput* controls);
using MenuHandler = void (*)(SessionInput* controls, MenuItemRef item);
using MenuPredicate = bool (*)(MenuItemRef item);
using MenuTextCallback = void (*)(TextBox* box);
using MenuItemDrawCallback = void (*)(MenuItemRef item, bool selected, bool disabled);
using MenuDrawCallback = void (*)();

struct MenuItem {
  int32_t id;               // also the string id (StringId) of the label without a label callback
  int32_t value_string_id;  // value text of the selected row when the layout flag is set
  MenuHandler select_handler;
  MenuTextCallback label_callback;
  MenuPredicate enabled_predicate;  // none: always enabled
  uint8_t adjustable;               // left and right run the handler too; choosing plays no cue
  MenuTextCallback value_callback;
};

struct MenuState {
  float clock;
  uint8_t hide_user_name;
  uint8_t title_flag;
  uint8_t layout_flag;
  float min_list_width;
  float pulse;
  int32_t title_string_id;  // 0 or below: no title
  float layout_y;           // moved block by block by the draw; menu_open leaves it
  MenuItemDrawCallback item_draw_callback;
  MenuTextCallback header_callback;
  MenuHandler back_handler;
  MenuHandler alt_back_handler;  // A or Start on a page without items
  MenuDrawCallback draw_callback;
  MenuInputCallback input_callback;  // replaces the default navigation
  int32_t remembered_cursors[kMenuPageIds];
  int32_t page_id;
  int32_t item_count;
  MenuItem items[kMenuMaxItems];
};

// The one menu state (zero until the first page opens).
extern MenuState menu_state;

// What a page is opened with, by name; what is left out is none (no handler, no draw, no title).
struct MenuOpen {
  int32_t page = kTransientPage;
  MenuHandler back = nullptr;      // B and Back
  MenuDrawCallback draw = nullptr;
  uint32_t reset_cursor = 0;       // low byte set: the cursor starts at the top
  MenuInputCallback input = nullptr;  // replaces the default navigation
  int32_t title = 0;               // the title's string id; 0: no title
};

// Resets the state for a new page. The page's remembered cursor goes to 0 when reset_cursor's
// low byte is set or the page is transient; otherwise it is kept from the last visit. A page id
// outside 0..9 is a caller's fault: it asserts in debug builds and otherwise opens as a
// transient page, logged.
void menu_open(const MenuOpen& page);
// Appends an item; the 25th and later are dropped. An adjustable item without a handler is a
// caller's fault: it asserts in debug builds and is otherwise added as not adjustable, logged.
void menu_add_item(int32_t id, MenuHandler select_handler, MenuTextCallback label_callback,
                   uint8_t adjustable, MenuPredicate enabled_predicate, int32_t value_string_id,
                   MenuTextCallback value_callback);

void menu_set_layout_float(float min_list_width);
void menu_set_header_callback(MenuTextCallback callback);
void menu_set_alt_back_handler(MenuHandler handler);
void menu_set_item_draw_callback(MenuItemDrawCallback callback);
void menu_set_hide_user_name(uint8_t hide);
void menu_set_layout_flag(uint8_t flag);
void menu_set_title(int32_t title_string_id);
void menu_set_title_flag(uint8_t flag);
// How far a page's title moves layout_y: its panel (one or two lines, narrowed when taller) and
// the gap above it. A flagged title wraps narrower, beside its spinners.
float menu_title_block_height(int32_t title_string_id, uint8_t flagged);
// Starts the highlight pulse over (handlers call it when they change a value).
void menu_reset_pulse();

int32_t menu_current_page();
int32_t menu_get_cursor();
int32_t menu_item_count();
// The id of item i, or 0 outside 0..item_count-1.
int32_t menu_item_id_at(int32_t i);
// The id of the item under the cursor, or 0 when the cursor is on no item.
int32_t menu_selected_item_id();
MenuHandler menu_back_handler();

// False outside 0..item_count-1; true without a predicate; else the predicate's answer.
bool menu_item_enabled(int32_t i);
// Puts the cursor on item i when it is enabled; false (cursor kept) otherwise.
bool menu_set_cursor(int32_t i);

// The per-frame step: the clock, the page's input (its callback or the default navigation),
// the fade rising to the full level, the pulse kept within one period around zero.
void menu_update(SessionInput* controls);
// The standard list behaviour: cursor validation, up and down with wrap-around, select, back
// and sideways, with cues 22 (moved), 23 (back) and 24 (select).
void menu_default_navigation(SessionInput* controls);

// The period of the front end's animation angles (one turn of the cosine) and its reciprocal,
// which must be exactly 1 / period or an angle drifts out of its range.
inline constexpr double kMenuPhasePeriod = 2.0 * std::numbers::pi;
inline constexpr double kMenuPhaseReciprocal = 1.0 / kMenuPhasePeriod;
// The angle advanced by step, wrapped to within half a period of zero (ties to even).
float menu_phase_advance(float phase, float step);

// Plays an interface cue and logs it on the `menu` category.
void menu_play_cue(CueId cue);
// Tests: every cue the menu plays is also passed here (null: none).
void menu_set_cue_observer(void (*observer)(CueId cue));

// The `menu` log category: page opens, cursor moves and cues at debug level.
uint16_t menu_log_category();

// Lists the open page ("page P title T items [...] cursor C") once its opener has added the items;
// nothing when it was already listed. The menu update calls it each frame; the game flow calls it
// when the front end hands the pads to the game, since no menu update runs during play and the
// page opened for it would otherwise never be listed.
void menu_log_open_page();

}  // namespace title
