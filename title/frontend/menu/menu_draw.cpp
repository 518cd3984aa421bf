#include <cmath>

#include "flow/session.h"
#include "flow/session_input.h"
#include "frontend/frontend_render.h"
#include "frontend/menu/frontend_colours.h"
#include "frontend/menu/menu_draw_parts.h"
#include "frontend/menu/menu_layout.h"
#include "frontend/menu/menu_state.h"
#include "frontend/menu/ui_panels.h"
#include "frontend/pages/stage_map_draw.h"
#include "render/text/stroke_text.h"
#include "render/text/text_box.h"
#include "strings/string_slots.h"

namespace title {

namespace {

// A paused game lies dimmed under every page opened over it (pause menu, options, boards), so the
// pages read and no ship or shot runs through them. Dark fills over the whole screen, as a
// panel's, each halve the game's picture (scene and overlay alike): four leave a sixteenth, which
// the display's gamma shows at about a quarter, so the game still shows faintly beneath. The
// page's own texts and lines draw over it at full brightness. The fills reach past the layout
// screen so the bent corners are covered.
constexpr float kPausedDimReach = 40.0f;
constexpr int kPausedDimHalvings = 4;
// Over a paused game the pages draw no net: a page's letters and edges already add about as much
// light as the dim takes away (docs/measurements.md has the paused frames' brightness).
constexpr float kPausedPanelGridWeight = 0.0f;

void dim_paused_game() {
  ui_draw_dark_fill(-kPausedDimReach, -kPausedDimReach, STD_PANEL_RIGHT_X + kPausedDimReach,
                    kLayoutScreenBottomY + kPausedDimReach, kPausedDimHalvings);
}

}  // namespace

void frontend_render() {
  const bool paused = session.state == kSessionPaused;
  const PanelGridWeight net(paused ? kPausedPanelGridWeight : 1.0f);
  if (paused) dim_paused_game();
  menu_draw();
  game_draw_overlay();
  strings_render_hook();
}

void menu_fill_label(TextBox* box, const MenuItem& item) {
  if (item.label_callback != nullptr) {
    item.label_callback(box);
  } else {
    text_box_add_string(box, *frontend_colour(kColourText), uint32_t(item.id));
  }
}

void menu_draw_header(const MenuDrawColours& colours) {
  if (menu_state.header_callback == nullptr || !header_enabled.value) return;
  menu_state.layout_y = MENU_HEADER_BASE_Y;
  TextBox box;
  text_box_init(&box);
  menu_state.header_callback(&box);
  const float y = menu_state.layout_y;
  ui_draw_panel(UI_K0, y, MENU_RIGHT_X, y + MENU_HEADER_H, frontend_colour(kColourPanel),
                PANEL_NO_LEFT | PANEL_NO_RIGHT);
  text_box_colour_transform(&box, colours.fade, colours.zero);
  text_box_draw_row(&box, MENU_CENTRE_X, y + MENU_HEADER_TEXT_DY, MENU_TEXT_SCALE,
                    MENU_TEXT_SCALE, kTextRowCentred, MENU_HEADER_TEXT_W);
}

// The open page in a fixed order: header, list, title, the page's own items and drawing, name.
// Every block above the base line moves layout_y towards the top of the screen.
void menu_draw() {
  const float f = session_menu_fade();
  const MenuDrawColours colours{{f, f, f, f}, {UI_K0, UI_K0, UI_K0, UI_K0}};
  menu_state.layout_y = MENU_BASE_Y;
  menu_draw_header(colours);
  if (menu_state.item_count >= 1 && menu_state.item_draw_callback == nullptr) {
    menu_draw_item_list(colours);
  }
  if (menu_state.title_string_id > 0) menu_draw_title();
  menu_state.layout_y -= MENU_TEXT_SCALE;
  if (menu_state.item_draw_callback != nullptr) {
    for (int32_t i = 0; i < menu_state.item_count; ++i) {
      const MenuItem& item = menu_state.items[i];
      const MenuItemRef ref{i, item.id};
      const bool disabled = item.enabled_predicate != nullptr && !item.enabled_predicate(ref);
      menu_state.item_draw_callback(ref, i == menu_get_cursor(), disabled);
    }
  }
  if (menu_state.draw_callback != nullptr) menu_state.draw_callback();
  menu_draw_user_name(colours);
}

}  // namespace title
