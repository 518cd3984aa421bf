/*
 * Draws the open page's items as a centred column of panels, the one under the cursor highlighted
 * and, with the layout flag set, taller to hold a value line. The column's height is taken off
 * layout_y first and the rows are then drawn downwards from there, so a later block that subtracts
 * from layout_y lands above the list. Labels are built twice per draw: once to find a common
 * width, once to be drawn.
 */
#include <algorithm>
#include <cmath>

#include "frontend/menu/frontend_colours.h"
#include "frontend/menu/menu_draw_parts.h"
#include "frontend/menu/menu_layout.h"
#include "frontend/menu/menu_state.h"
#include "frontend/menu/ui_panels.h"
#include "render/text/text_box.h"

namespace title {

namespace {

bool ItemEnabled(int32_t i) {
  // i is not range-checked here; the draw loop keeps it below item_count.
  const MenuItem& item = menu_state.items[i];
  return item.enabled_predicate == nullptr || item.enabled_predicate({i, item.id});
}

// The widest label at scale s, at least the page's minimum and at most the list's maximum.
float LabelColumnWidth(float s) {
  float w = menu_state.min_list_width;
  for (int32_t i = 0; i < menu_state.item_count; ++i) {
    TextBox box;
    text_box_init(&box);
    menu_fill_label(&box, menu_state.items[i]);
    w = std::max(w, text_box_measure(&box, s));
  }
  // The cap comes last, so it also limits a page minimum above 400.
  return std::min(w, MENU_MAX_LIST_W);
}

}  // namespace

// The rows stack downwards from the list top, which sits the reserved height above layout_y;
// the list never scrolls, so every item is drawn every frame.
void menu_draw_item_list(const MenuDrawColours& colours) {
  const float s = label_scale.value;
  // With a label scale of 8, three rows and the layout flag set this is (8 + 22) * 3 + 16 = 106,
  // the sum of rows of 30, 46 and 30 including their gaps when the middle one is selected.
  const float reserved = (s + MENU_ROW_PITCH) * float(menu_state.item_count) +
                         (menu_state.layout_flag != 0 ? MENU_VALUE_SPACE : UI_K0);
  menu_state.layout_y -= reserved;
  const float top = menu_state.layout_y;
  const float w = LabelColumnWidth(s);
  const float panel_w = w + MENU_LIST_MARGIN;
  const float x0 = MENU_CENTRE_X - panel_w * CENTRE_FACTOR;
  const float x1 = MENU_CENTRE_X + panel_w * CENTRE_FACTOR;

  float y = top;
  for (int32_t i = 0; i < menu_state.item_count; ++i) {
    const MenuItem& item = menu_state.items[i];
    TextBox label;
    text_box_init(&label);
    menu_fill_label(&label, item);
    const bool enabled = ItemEnabled(i);
    const bool selected = i == menu_get_cursor();
    // Disabled wins over selected for the text, while the panel colour below tests selected first:
    // a disabled row under the cursor gets the selected panel but no pulse.
    if (!enabled) {
      text_box_set_colour(&label, *frontend_colour(kColourDisabledText));
    } else if (selected) {
      const float v =
          (std::cos(menu_state.pulse) * MENU_PULSE_AMP + UI_K1) * MENU_PULSE_SCALE + MENU_PULSE_BASE;
      text_box_colour_transform(&label, {v, v, v, UI_K1}, colours.zero);
    }
    const bool tall = selected && menu_state.layout_flag != 0;
    const float bottom = y + (tall ? MENU_SELECTED_ROW_H : MENU_HEADER_H) + s;
    const int32_t panel = selected ? kColourSelected : enabled ? kColourPanel : kColourDisabledPanel;
    ui_draw_panel(x0, y, x1, bottom, frontend_colour(panel), 0);
    if (selected) {
      ui_draw_panel(x0 + MENU_INSET, y + MENU_INSET, x1 - MENU_INSET, bottom - MENU_INSET,
                    frontend_colour(kColourSelected), PANEL_NO_FILL);
    }
    text_box_colour_transform(&label, colours.fade, colours.zero);
    text_box_draw_row(&label, MENU_CENTRE_X, y + MENU_LABEL_DY, s, s, kTextRowCentred, w);
    if (tall) {
      // The value text keeps its own colour, without the fade.
      TextBox value;
      text_box_init(&value);
      if (item.value_callback != nullptr) {
        item.value_callback(&value);
      } else {
        text_box_add_string(&value, *frontend_colour(kColourText), uint32_t(item.value_string_id));
      }
      text_box_set_colour(&value, *frontend_colour(kColourHighlight));
      text_box_draw_row(&value, MENU_CENTRE_X, y + MENU_VALUE_DY, MENU_TEXT_SCALE, MENU_TEXT_SCALE,
                        kTextRowCentred, w);
    }
    y = bottom + MENU_TEXT_SCALE;
  }

  if (!side_bars_enabled.value) return;
  const float b = side_bar_brightness.value;
  const Vec4& base = *frontend_colour(kColourPanel);
  const Vec4 bar{base.x * b, base.y * b, base.z * b, base.w * b};
  // y already stands one gap below the last row, so the gap comes off again.
  const float last_bottom = y - MENU_TEXT_SCALE;
  // At the widest list, w = 400 gives x0 = 100 and x1 = 540, so the bars end at 92 and resume at
  // 548.
  ui_draw_panel(UI_K0, top, x0 - MENU_TEXT_SCALE, last_bottom, &bar, PANEL_NO_LEFT);
  ui_draw_panel(x1 + MENU_TEXT_SCALE, top, MENU_RIGHT_X, last_bottom, &bar, PANEL_NO_RIGHT);
}

}  // namespace title
