// The mode page's tiles: a panel per mode with its emblem and name, and an information column by
// the mode's state (new, locked with the way to unlock it, the friends' scores, a loading text,
// or the best local score).
#include <cmath>

#include "foundation/datamodule/data_handle_pool.h"
#include "foundation/datamodule/data_schema.h"
#include "foundation/saturating_convert.h"
#include "frontend/menu/frontend_colours.h"
#include "frontend/menu/menu_layout.h"
#include "frontend/menu/ui_panels.h"
#include "frontend/pages/mode_page.h"
#include "strings/fixed_texts.h"
#include "strings/string_slots.h"
#include "objects/game_words.h"
#include "flow/session.h"
#include "online/friends_board.h"
#include "online/mode_slots.h"
#include "online/settings_record.h"
#include "online/user_slots.h"
#include "render/batch/shape_draw.h"
#include "render/text/stroke_text.h"
#include "render/text/text_paragraph.h"

namespace title {

namespace {

// Tile geometry (layout units): two columns of three tiles between the page's side panels; the
// row gap is also the name's text scale, and MT_INSET is the outline's inset, the selected
// tile's pulse depth and the text blocks' line spacing.
constexpr float MT_GAP = 8.0f;
constexpr float MT_ROW_FRACTION = 1.0f / 3.0f;
constexpr float MT_COL0_X = 20.0f;
constexpr float MT_COL1_X = 325.0f;
constexpr float MT_WIDTH = 295.0f;
constexpr float MT_INSET = 1.0f;
constexpr float MT_PULSE_K = 0.5f;
// The selected tile's brightness pulses from this level up by one: it stays brighter than the
// unselected tiles (drawn at 1) at every point of the pulse.
constexpr float kSelectedTileFloor = 1.1f;
// The picture column: the emblem (about 30 units across) centred above the name, the name's
// glyphs (MT_GAP high) ending about 14 units above the lower edge of a tile of the page's usual
// height (85 units), clear of the border and the selected outline even where the screen's bend
// brings the lower row's border closer.
constexpr float MT_PIC_X = 48.0f;
constexpr float MT_PIC_HEIGHT = 16.0f;
constexpr float MT_LABEL_STEP = 14.0f;
constexpr float MT_SHAPE_LIFT = 14.0f;
constexpr float MT_SHAPE_SCALE = 1.0f;
constexpr float MT_LABEL_WIDTH = 90.0f;
constexpr float MT_INFO_LEFT = 100.0f;
constexpr float MT_INFO_RIGHT = 283.0f;
constexpr float MT_INFO_MARGIN = 10.0f;
constexpr float MT_TEXT_SCALE = 6.0f;
constexpr float MT_LOCK_TEXT_Y = 26.0f;
constexpr float MT_PROGRESS_Y = 32.0f;
constexpr float MT_PERCENT_SCALE = 100.0f;
constexpr float MT_HINT_Y = 46.0f;
constexpr float MT_HINT_WRAP = 170.0f;
constexpr float MT_BEST_Y_FRACTION = 0.3f;
constexpr float MT_BEST_INSET = 4.0f;
constexpr float MT_NOTE_Y_FRACTION = 0.65f;
// Six friends' rows fill the tile below MT_LIST_TOP: the row step is
// (h - MT_LIST_RESERVE - MT_LIST_INSET) x MT_LIST_ROW_FRACTION + MT_GAP.
constexpr float MT_LIST_TOP = 8.0f;
constexpr float MT_LIST_RESERVE = 56.0f;
constexpr float MT_LIST_INSET = 0.0f;
constexpr float MT_LIST_ROW_FRACTION = 0.125f;
constexpr float MT_NAME_WIDTH = 120.0f;
constexpr float MT_SCORE_INSET = 6.0f;
constexpr float MT_BAR_INSET = 6.0f;
constexpr float MT_TRACK_DIM = 0.3f;
// The scroll bar shows the six rows the list draws.
constexpr int32_t kFriendsVisibleRows = 6;
constexpr int32_t kFriendsRowColour = 6;
constexpr int32_t kColourLockedReachable = 11;
constexpr int32_t kColourLockedPanel = 10;
constexpr int32_t kColourThumb = 3;

// Unlock hints by slot.
constexpr uint32_t kHintBySlot[kModeItemCount] = {
    StringId::kPlayTerritoryToUnlock, StringId::kAlwaysOpen,
    StringId::kPlayClassicToUnlock,   StringId::kPlayUnarmedToUnlock,
    StringId::kPlayBlitzToUnlock,     StringId::kPlayLastStandToUnlock};

struct Tile {
  float x, y, h;
  float xc;  // centre of the information column
  float w;   // its wrap width
  Vec4 colour;
};

// A text block of the information column, centred on x.
void Block(uint32_t text, float x, float y, int32_t v_align, float wrap, const Vec4& colour) {
  text_printf_wrapped(x, y, MT_TEXT_SCALE, MT_TEXT_SCALE, MT_INSET, kParagraphCentred, v_align,
                      wrap, colour, LABEL_FORMAT, strings_get(text));
}

const Shape* Emblem(int32_t index) {
  const auto* set = module_shape_set_handle().resolve_as<ShapeSet>();
  if (set == nullptr) return nullptr;
  return shape_set_members(*set)[index].resolve_as<Shape>();
}

// The prerequisite's progress as a whole percentage in 0..100; a maximum of 0 gives 100 or 0
// through the saturating conversion instead of a division fault.
int32_t ProgressPercent(int32_t prereq) {
  const uint32_t progress =
      uint32_t(settings_for_user(session_get_current_user())->slot_progress[prereq]);
  const float ratio = float(progress) * MT_PERCENT_SCALE / float(progress_max_get());
  const int32_t p = float_to_int32_saturating(ratio);
  return p < 0 ? 0 : (p > 100 ? 100 : p);
}

void DrawLocked(const Tile& t, int32_t slot, int32_t prereq) {
  Block(StringId::kLocked, t.xc, t.y + MT_LOCK_TEXT_Y, kParagraphBottom, t.w, t.colour);
  const float k = (UI_K1 + std::cos(mode_page_phase)) * MT_PULSE_K + UI_K1;
  const int32_t percent = prereq >= 0 && prereq < kModeItemCount ? ProgressPercent(prereq) : 0;
  text_printf_fit_centred(t.xc, t.y + MT_PROGRESS_Y, MT_TEXT_SCALE, MT_TEXT_SCALE, t.w,
                          vec4_scaled(t.colour, k), MT_PROGRESS_FORMAT,
                          strings_get(StringId::kProgress), percent);
  if (slot >= 0 && slot < kModeItemCount) {
    Block(kHintBySlot[slot], t.xc, t.y + MT_HINT_Y, kParagraphTop, MT_HINT_WRAP, t.colour);
  }
}

void DrawFriends(const Tile& t, const FriendsBoardTable& table, bool selected) {
  const Vec4& rc = *frontend_colour(selected ? kFriendsRowColour : kColourDim);
  const int32_t n = table.row_count;
  const int32_t f = table.first_row;
  const float step = (t.h - MT_LIST_RESERVE - MT_LIST_INSET) * MT_LIST_ROW_FRACTION + MT_GAP;
  const float xn = t.x + MT_INFO_LEFT;
  const float xs = t.x + MT_INFO_RIGHT - MT_SCORE_INSET;
  for (int32_t i = 0; i < kFriendsVisibleRows; ++i) {
    const float yi = t.y + MT_LIST_TOP + float(i) * step;
    const int32_t r = f + i;
    if (r < 0 || r >= n) {
      text_printf_fit(xn, yi, MT_TEXT_SCALE, MT_TEXT_SCALE, MT_NAME_WIDTH, rc, "%s", MT_EMPTY_NAME);
      text_printf_right(xs, yi, MT_TEXT_SCALE, MT_TEXT_SCALE, rc, "%s", SC_PLACEHOLDER);
      continue;
    }
    const FriendsBoardRow& row = table.rows[r];
    const Vec4& colour = r == table.own_row ? *frontend_colour(kColourHighlight)
                         : row.rank == 0    ? rc
                                            : *frontend_colour(kColourText);
    const char* score = row.score >= 1 || row.rank != 0 ? number_to_text_grouped(row.score)
                                                        : SC_PLACEHOLDER;
    const float w = text_measure(score);
    text_printf_fit(xn, yi, MT_TEXT_SCALE, MT_TEXT_SCALE, MT_NAME_WIDTH - w * MT_TEXT_SCALE,
                    colour, LABEL_FORMAT, row.name);
    text_printf_right(xs, yi, MT_TEXT_SCALE, MT_TEXT_SCALE, colour, LABEL_FORMAT, score);
  }
  const Vec4 thumb = vec4_scaled(*frontend_colour(kColourThumb), CENTRE_FACTOR);
  const Vec4 track = vec4_scaled(*frontend_colour(kColourText), MT_TRACK_DIM);
  const Vec4 idle = vec4_scaled(rc, CENTRE_FACTOR);
  ui_draw_scrollbar(t.x + MT_INFO_RIGHT, t.y + MT_BAR_INSET, t.y + t.h - MT_BAR_INSET, float(f),
                    float(n), float(kFriendsVisibleRows), &thumb, &track, &idle);
}

void DrawBest(const Tile& t, GameMode mode) {
  const float yb = t.y + t.h * MT_BEST_Y_FRACTION;
  const Vec4& text = *frontend_colour(kColourText);
  text_printf(t.x + MT_INFO_LEFT + MT_BEST_INSET, yb, MT_TEXT_SCALE, MT_TEXT_SCALE, text,
              MT_BEST_FORMAT, strings_get(StringId::kBest));
  const int64_t best = game_mode_known(mode)
                           ? game_state.high_scores[game_mode_number(mode)].entries[kHighScoreBest].score
                           : 0;
  text_printf_right(t.x + MT_INFO_RIGHT - MT_BEST_INSET, yb, MT_TEXT_SCALE, MT_TEXT_SCALE, text,
                    LABEL_FORMAT, number_to_text_grouped(best));
  Block(user_current_on_live() ? StringId::kNoFriendsScores : StringId::kSignInForFriends, t.xc,
        t.y + t.h * MT_NOTE_Y_FRACTION, kParagraphMiddle, t.w, text);
}

}  // namespace

void mode_tile_draw(MenuItemRef item, bool selected, bool /*disabled*/) {
  const GameMode mode = menu_item_to_mode(item.id);
  const int32_t slot = mode_to_slot(mode);
  const int32_t prereq = slot_prerequisite(slot);
  const bool unlocked = settings_mode_unlocked(mode);
  const bool is_new = settings_slot_is_new(slot) && item.id != kModeItemIds[0];
  const bool reachable = settings_mode_unlocked(slot_to_mode(prereq));

  Tile t{};
  t.x = item.index <= 2 ? MT_COL0_X : MT_COL1_X;
  const float pitch = MT_ROW_FRACTION * (menu_state.layout_y - MT_TOP + MT_GAP);
  t.y = MT_TOP + float(item.index % 3) * pitch;
  t.h = pitch - MT_GAP;
  t.xc = (t.x + MT_INFO_LEFT + t.x + MT_INFO_RIGHT) * CENTRE_FACTOR;
  t.w = (MT_INFO_RIGHT - MT_INFO_LEFT) - MT_INFO_MARGIN;
  const float s =
      selected ? (UI_K1 + MT_INSET * std::cos(menu_state.pulse)) * CENTRE_FACTOR + kSelectedTileFloor
               : UI_K1;
  const int32_t text_entry = unlocked ? kColourText
                             : reachable ? kColourLockedReachable
                                         : kColourDisabledText;
  const Vec4& base = *frontend_colour(text_entry);
  t.colour = {base.x * s, base.y * s, base.z * s, base.w};
  const float yc = t.y + (t.h - MT_PIC_HEIGHT) * CENTRE_FACTOR;

  if (unlocked && selected) {
    ui_draw_panel(t.x + MT_INSET, t.y + MT_INSET, t.x + MT_WIDTH - MT_INSET, t.y + t.h - MT_INSET,
                  frontend_colour(kColourSelected), PANEL_NO_FILL);
  }
  const int32_t panel = selected ? kColourSelected
                        : unlocked ? kColourPanel
                        : reachable ? kColourLockedPanel
                                    : kColourDisabledPanel;
  ui_draw_panel(t.x, t.y, t.x + MT_WIDTH, t.y + t.h, frontend_colour(panel), 0);

  draw_shape_overlay(t.x + MT_PIC_X, yc + MT_LABEL_STEP - MT_SHAPE_LIFT, Emblem(item.index),
                     MT_SHAPE_SCALE, MT_SHAPE_SCALE, t.colour, 0);
  text_printf_fit_centred(t.x + MT_PIC_X, yc + 2 * MT_LABEL_STEP, MT_GAP, MT_GAP, MT_LABEL_WIDTH,
                          t.colour, LABEL_FORMAT, strings_get(uint32_t(item.id)));

  const int32_t board = mode_to_board_index(mode);
  if (is_new) {
    Block(StringId::kNew, t.xc, t.y + (t.h - MT_TEXT_SCALE) * CENTRE_FACTOR, kParagraphMiddle, t.w,
          t.colour);
  } else if (!unlocked && reachable) {
    DrawLocked(t, slot, prereq);
  } else if (!unlocked) {
    Block(StringId::kLocked, t.xc, t.y + t.h * CENTRE_FACTOR, kParagraphMiddle, t.w, t.colour);
  } else if (friends_board_has_rows(&friends_board, board)) {
    DrawFriends(t, friends_board.tables[board], selected);
  } else if (friends_board_is_loading(&friends_board, board)) {
    Block(StringId::kLoading, t.xc, t.y + t.h * CENTRE_FACTOR, kParagraphMiddle, t.w, t.colour);
  } else {
    DrawBest(t, mode);
  }
}

}  // namespace title
