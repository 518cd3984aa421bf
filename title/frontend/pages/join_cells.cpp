// The join page's grid cells (its item-draw callback): twelve mode cells with emblem and name,
// four team-layout cells and two pairs cells, each listing the players grouped the way the cell
// would group them. Cells outside the cursor's group are dimmed; the cells of the current layout
// and pairs setting keep an outline wherever the cursor is.
#include <cmath>

#include "foundation/datamodule/data_handle_pool.h"
#include "foundation/datamodule/data_schema.h"
#include "frontend/menu/frontend_colours.h"
#include "frontend/menu/menu_layout.h"
#include "frontend/menu/ui_panels.h"
#include "frontend/pages/join_layout.h"
#include "frontend/pages/join_page.h"
#include "frontend/pages/mode_page.h"
#include "render/batch/shape_draw.h"
#include "render/text/stroke_text.h"
#include "render/text/text_box.h"
#include "strings/fixed_texts.h"
#include "strings/string_slots.h"

namespace title {

namespace {

// The selected cell's brightness swings with the menu pulse between 1.1 and 2.1 times the text
// colour, above the other cells at every point; the amplitude is also the inset of its outline.
constexpr float CELL_PULSE_AMPLITUDE = 1.0f;
constexpr float CELL_PULSE_BASE = 1.1f;
constexpr float CELL_OFF_GROUP_DIM = 0.45f;
// A mode cell (48 units high): the emblem in its upper half, the name's glyphs (JOIN_BLOCK_GAP
// high) ending 8 units above the lower edge, clear of the border and the selection outline.
constexpr float EMBLEM_LIFT = 10.0f;
constexpr float EMBLEM_SCALE = 0.8f;
constexpr float MODE_NAME_DY = 6.0f;
constexpr float MODE_NAME_MAX_W = 84.0f;
// The player lists of the layout and pairs cells: the slot numbers and pair marks large enough
// to tell apart at a glance.
constexpr float CELL_TEXT_LIFT = 6.0f;
constexpr float CELL_TEXT_SCALE = 12.0f;
constexpr float CELL_TEXT_WIDTH = 64.0f;
// Player lines keep the team colours at full strength; the same value is the gap before each.
constexpr float PLAYER_LINE_SCALE = 1.0f;
constexpr float kJoinPlayerGap = PLAYER_LINE_SCALE;

constexpr int32_t kColourCurrent = 4;
constexpr int32_t kColourFirstTeam = 12;
constexpr int32_t kColourSecondTeam = 13;
constexpr int32_t kColourFirstPlayer = 12;

// The slots of each layout in listing order: the first two form the first team, the last two the
// second (layouts 1..3).
constexpr int32_t kDisplayOrder[kJoinLayoutCount][kJoinSlotCount] = {
    {0, 1, 2, 3}, {0, 1, 2, 3}, {0, 2, 1, 3}, {0, 3, 1, 2}};

// Label sets: pair role 1 named by a slot, pair role 2 named by a slot, the plain player.
constexpr const char* kPlayerLabels[3][kJoinSlotCount] = {
    {JOIN_LABEL_ROLE1_1, JOIN_LABEL_ROLE1_2, JOIN_LABEL_ROLE1_3, JOIN_LABEL_ROLE1_4},
    {JOIN_LABEL_ROLE2_1, JOIN_LABEL_ROLE2_2, JOIN_LABEL_ROLE2_3, JOIN_LABEL_ROLE2_4},
    {JOIN_LABEL_PLAYER_1, JOIN_LABEL_PLAYER_2, JOIN_LABEL_PLAYER_3, JOIN_LABEL_PLAYER_4},
};
constexpr int32_t kPlainLabels = 2;

struct CellRect {
  float x, y, w, h;
};

CellRect CellOf(int32_t i) {
  if (i < kJoinFirstLayoutItem) {
    const int32_t column = i % kJoinColumns;
    const int32_t row = i / kJoinColumns;
    const float gap = column >= 3 ? JOIN_BLOCK_GAP : UI_K0;
    return {float(column) * JOIN_MODE_PITCH_X + gap + JOIN_MODE_X0,
            float(row) * JOIN_MODE_PITCH_Y + JOIN_MODE_Y0, JOIN_MODE_W, JOIN_MODE_H};
  }
  if (i < kJoinFirstPairsItem) {
    return {float(i - kJoinFirstLayoutItem) * JOIN_LAYOUT_PITCH_X + JOIN_MODE_X0, JOIN_ROW3_Y,
            JOIN_LAYOUT_W, JOIN_ROW3_H};
  }
  return {float(i - kJoinFirstPairsItem) * JOIN_PAIRS_PITCH_X + JOIN_PAIRS_X0, JOIN_ROW3_Y,
          JOIN_PAIRS_W, JOIN_ROW3_H};
}

// The emblem of a mode item id: the shared shape set lists them in the mode page's item order.
const Shape* Emblem(int32_t id) {
  const auto* set = module_shape_set_handle().resolve_as<ShapeSet>();
  if (set == nullptr) return nullptr;
  for (int32_t k = 0; k < kModeItemCount; ++k) {
    if (kModeItemIds[k] == id) return shape_set_members(*set)[k].resolve_as<Shape>();
  }
  return nullptr;
}

void AddPlayerLine(TextBox* box, int32_t colour_entry, const char* label) {
  const Vec4& c = *frontend_colour(colour_entry);
  const Vec4 colour{c.x * PLAYER_LINE_SCALE, c.y * PLAYER_LINE_SCALE, c.z * PLAYER_LINE_SCALE,
                    c.w};
  if (TextBoxLine* line = text_box_add_printf(box, colour, LABEL_FORMAT, label)) {
    line->gap_before = kJoinPlayerGap;
  }
}

void DrawModeContent(int32_t id, float cx, float cy, const Vec4& colour) {
  draw_shape_overlay(cx, cy - EMBLEM_LIFT, Emblem(id), EMBLEM_SCALE, EMBLEM_SCALE, colour, 0);
  text_printf_fit_centred(cx, cy + MODE_NAME_DY, JOIN_BLOCK_GAP, JOIN_BLOCK_GAP, MODE_NAME_MAX_W,
                          colour, LABEL_FORMAT, strings_get(uint32_t(id)));
}

void DrawGroupingContent(int32_t i, bool selected, bool disabled, float b, float cx, float cy) {
  const JoinCellGrouping g = join_cell_grouping(i);
  TextBox box;
  text_box_init(&box);
  join_team_text_build(&box, g.layout, g.pairs, g.many);
  if (disabled) text_box_set_colour(&box, *frontend_colour(kColourDisabledText));
  if (selected) text_box_colour_transform(&box, {b, b, b, b}, {UI_K1, UI_K1, UI_K1, UI_K1});
  text_box_draw_row(&box, cx, cy - CELL_TEXT_LIFT, CELL_TEXT_SCALE, CELL_TEXT_SCALE,
                    kTextRowCentred, CELL_TEXT_WIDTH);
}

}  // namespace

void join_cell_draw(MenuItemRef item, bool selected, bool disabled) {
  const int32_t i = item.index;
  if (i < 0 || i >= kJoinItemCount) return;
  const CellRect r = CellOf(i);
  const float cx = r.x + r.w * CENTRE_FACTOR;
  const float cy = r.y + r.h * CENTRE_FACTOR;
  const float b = selected ? (std::cos(menu_state.pulse) * CELL_PULSE_AMPLITUDE + UI_K1) *
                                     CENTRE_FACTOR + CELL_PULSE_BASE
                           : UI_K1;
  Vec4 text_colour = *frontend_colour(kColourDisabledText);
  if (!disabled) {
    const Vec4& t = *frontend_colour(kColourText);
    text_colour = {t.x * b, t.y * b, t.z * b, t.w};
  }
  const bool current =
      (i >= kJoinFirstLayoutItem && i < kJoinFirstPairsItem &&
       i - kJoinFirstLayoutItem == join_page_state.team_layout) ||
      (i >= kJoinFirstPairsItem && i - kJoinFirstPairsItem == join_page_state.pairs_on);

  if (disabled) {
    ui_draw_panel(r.x, r.y, r.x + r.w, r.y + r.h, frontend_colour(kColourDisabledPanel), 0);
  } else {
    if (current || selected) {
      const float a = CELL_PULSE_AMPLITUDE;
      ui_draw_panel(r.x + a, r.y + a, r.x + r.w - a, r.y + r.h - a,
                    frontend_colour(current ? kColourCurrent : kColourSelected), PANEL_NO_FILL);
    }
    const bool in_group = join_item_group(i) == join_item_group(menu_get_cursor());
    const Vec4 panel = selected ? *frontend_colour(kColourSelected)
                                : vec4_scaled(*frontend_colour(kColourPanel),
                                              in_group ? UI_K1 : CELL_OFF_GROUP_DIM);
    ui_draw_panel(r.x, r.y, r.x + r.w, r.y + r.h, &panel, 0);
  }

  if (i < kJoinFirstLayoutItem) {
    DrawModeContent(item.id, cx, cy, text_colour);
  } else {
    DrawGroupingContent(i, selected, disabled, b, cx, cy);
  }
}

JoinCellGrouping join_cell_grouping(int32_t index) {
  const int32_t n = join_count_joined();
  if (index < kJoinFirstPairsItem) {
    return {index - kJoinFirstLayoutItem, 0, uint8_t(n >= 3)};
  }
  if (index == kJoinFirstPairsItem) {
    // With fewer than three the pairs-off cell lists the players without teams.
    return {n < 3 ? 0 : join_page_state.team_layout, 0, uint8_t(n >= 2)};
  }
  int32_t s = join_find_shared_layout();
  if (s < 1) s = 1;
  return {join_page_state.team_layout > s ? join_page_state.team_layout : s, 1, uint8_t(n >= 2)};
}

void join_team_text_build(TextBox* box, int32_t layout, uint8_t pairs, uint8_t many) {
  const int32_t* o = kDisplayOrder[layout < 0 ? 0 : layout > 3 ? 3 : layout];
  auto listed = [many](int32_t s) { return many == 0 || join_slots[s].joined != 0; };
  if (layout == 0) {
    for (int32_t k = 0; k < kJoinSlotCount; ++k) {
      if (listed(k)) AddPlayerLine(box, kColourFirstPlayer + k, kPlayerLabels[kPlainLabels][k]);
    }
    return;
  }
  const bool present[2] = {listed(o[0]) || listed(o[1]), listed(o[2]) || listed(o[3])};
  for (int32_t team = 0; team < 2; ++team) {
    const int32_t first = o[2 * team];
    const int32_t second = o[2 * team + 1];
    const bool complete =
        many == 0 || (join_slots[first].joined != 0 && join_slots[second].joined != 0);
    const bool as_pair = pairs != 0 && complete;
    const int32_t colour = team == 0 ? kColourFirstTeam : kColourSecondTeam;
    // Both lines of a pair name the pair by its first slot.
    if (listed(first)) {
      AddPlayerLine(box, colour, as_pair ? join_player_label(first, 1)
                                         : kPlayerLabels[kPlainLabels][first]);
    }
    if (listed(second)) {
      AddPlayerLine(box, colour, as_pair ? join_player_label(first, 2)
                                         : kPlayerLabels[kPlainLabels][second]);
    }
    if (team == 0 && present[0] && present[1]) {
      if (TextBoxLine* spacer = text_box_new_line(box)) spacer->gap_before = JOIN_BLOCK_GAP;
    }
  }
}

const char* join_player_label(int32_t slot, int32_t kind) {
  if (uint32_t(slot) >= uint32_t(kJoinSlotCount)) return "";
  const int32_t set = kind == 1 ? 0 : kind == 2 ? 1 : kPlainLabels;
  return kPlayerLabels[set][slot];
}

}  // namespace title
