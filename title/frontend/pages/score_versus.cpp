// The versus view of the score page: the game's standings by side, then the standings by player
// over every game since the players joined, each row in the player's colour with the player's
// control mark and the points the ranking gave.
#include <algorithm>
#include <cstdlib>

#include "frontend/game_flow_pages.h"
#include "frontend/menu/frontend_colours.h"
#include "frontend/pages/hud_helpers.h"
#include "frontend/pages/score_page.h"
#include "frontend/pages/score_panels.h"
#include "objects/game_state.h"
#include "online/user_slots.h"
#include "render/text/stroke_text.h"
#include "strings/fixed_texts.h"
#include "strings/string_slots.h"

namespace title {

namespace {

// Layout (layout units): placing, mark, name and two number columns.
constexpr float SC_TABLE_SCALE = 8.0f;
constexpr float SC_RANK_X = 64.0f;
constexpr float SC_MARK_X = 90.0f;
constexpr float SC_NAME_X = 106.0f;
constexpr float SC_COL3_X = 470.0f;
constexpr float SC_COL4_X = 580.0f;
// The heading widths keep the columns apart: the name heading may fill 90 to 290, the third 350 to
// 470 and the fourth 480 to 580.
constexpr float SC_NAME_HEAD_W = 200.0f;
constexpr float SC_COL3_HEAD_W = 120.0f;
constexpr float SC_COL4_HEAD_W = 100.0f;
// Shared by a name and its side's score. With a score w units wide, the name ends by 446 - w and
// the right-aligned score starts at 470 - w, which leaves 24 units between them.
constexpr float SC_SIDES_NAME_LIMIT = 340.0f;
constexpr float SC_TABLE_ROW = 14.0f;
constexpr float SC_SIDE_GAP = 4.0f;

constexpr int32_t kMarkBase = 12;
constexpr int32_t kMarkFirstHalf = 22;
constexpr int32_t kMarkSecondHalf = 21;

// The control entry's pad and player slot, when the entry and both indices are usable.
struct ControlRow {
  // Indexes join_slots and is the key for user_slot_get.
  int32_t pad;
  // Indexes game_state.slots, for the colour and the control mark.
  int32_t slot;
};
// Guards the table reads of both standings. The entry is checked against the live count and the
// array size before it is used as an index, and a -1 from score_find_control_entry is refused here
// too. On false, *out is left unwritten.
bool control_row(int32_t entry, ControlRow* out) {
  if (entry < 0 || entry >= game_state.controller_count || entry >= kMaxControllers) return false;
  const ControllerEntry& c = game_state.controller_table[entry];
  if (c.pad < 0 || c.pad >= kJoinSlotCount) return false;
  if (c.controller_slot < 0 || c.controller_slot >= kMaxPlayerSlots) return false;
  *out = {c.pad, c.controller_slot};
  return true;
}

void column_headings(float y, uint32_t third, uint32_t fourth) {
  const Vec4& c = *frontend_colour(kColourHighlight);
  text_printf_centred(SC_RANK_X, y, SC_TABLE_SCALE, SC_TABLE_SCALE, c, "%s", SC_RANK_HEADING);
  text_printf_fit(SC_MARK_X, y, SC_TABLE_SCALE, SC_TABLE_SCALE, SC_NAME_HEAD_W, c, LABEL_FORMAT,
                  strings_get(StringId::kStandingsName));
  text_printf_fit_right(SC_COL3_X, y, SC_TABLE_SCALE, SC_TABLE_SCALE, SC_COL3_HEAD_W, c,
                        LABEL_FORMAT, strings_get(third));
  text_printf_fit_right(SC_COL4_X, y, SC_TABLE_SCALE, SC_TABLE_SCALE, SC_COL4_HEAD_W, c,
                        LABEL_FORMAT, strings_get(fourth));
}

// The placing, the control mark: the start of every row of both tables.
void row_start(float y, const Vec4& c, int32_t place, int32_t entry, int32_t slot) {
  text_printf_centred(SC_RANK_X, y, SC_TABLE_SCALE, SC_TABLE_SCALE, c, SC_RANK_FORMAT, place);
  text_printf(SC_MARK_X, y, SC_TABLE_SCALE, SC_TABLE_SCALE, c, SLOT_GLYPH_FORMAT,
              int(int8_t(score_control_mark(entry, slot))));
}

Vec4 slot_colour(int32_t slot) {
  Vec4 c;
  // The ship's colour: the player tag (team + 1) picks both.
  player_colour_get(&c, game_state.slots[slot].player_tag);
  return c;
}

}  // namespace

void score_view_versus() {
  // The two boxes share what the fixed bands leave over. With a content bottom of 300 each is (300
  // - 88) / 2 = 106 high: the first spans 61 to 167, the second 187 to 293, ending 7 units above
  // the limit.
  const float height = (score_content_bottom() - 2.0f * SC_TOP_Y) * SC_CENTRING;
  float y = SC_TOP_Y;
  y += score_draw_heading(y, strings_get(StringId::kStandingsTeams));
  const float sides_top = y;
  y += score_draw_box(sides_top, height);
  y += score_draw_heading(y, strings_get(StringId::kStandingsPlayers));
  const float players_top = y;
  score_draw_box(players_top, height);
  score_table_sides(sides_top + SC_GAP);
  score_table_players(players_top + SC_GAP);
}

void score_table_sides(float y) {
  int32_t order[kMaxSides] = {0, 1, 2, 3};
  // A negative count must become 0 before the cast to size_t, which would otherwise give qsort a
  // huge length; the upper bound keeps it inside order.
  const int32_t n = game_state.side_count < 0 ? 0 : std::min(game_state.side_count, kMaxSides);
  std::qsort(order, size_t(n), sizeof order[0], side_score_compare);
  column_headings(y, StringId::kStandingsScore, StringId::kStandingsLastGame);
  float yb = y + SC_TABLE_ROW;
  for (int32_t i = 0; i < n; ++i) {
    const SideRecord& side = game_state.sides[order[i]];
    float yr = yb;
    const int32_t count = std::min(side.controller_count, kMaxControllers);
    for (int32_t k = 0; k < count; ++k) {
      const int32_t entry = side.controllers[k];
      ControlRow row;
      // An unusable entry takes up no row, as yr moves only after a row is drawn.
      if (!control_row(entry, &row)) continue;
      const JoinSlot& j = join_slots[row.pad];
      // The score belongs to the side, so each of its rows repeats it, while the place and the
      // points come from the row's own pad.
      const char* score = number_to_text_grouped(int64_t(side.score));
      const float w = text_measure(score);
      const Vec4 c = slot_colour(row.slot);
      // last_place counts from 0 and the table shows places from 1.
      row_start(yr, c, j.last_place + 1, entry, row.slot);
      text_printf_fit(SC_NAME_X, yr, SC_TABLE_SCALE, SC_TABLE_SCALE,
                      SC_SIDES_NAME_LIMIT - w * SC_TABLE_SCALE, c, LABEL_FORMAT,
                      user_slot_get(row.pad)->name);
      text_printf_right(SC_COL3_X, yr, SC_TABLE_SCALE, SC_TABLE_SCALE, c, LABEL_FORMAT, score);
      text_printf_right(SC_COL4_X, yr, SC_TABLE_SCALE, SC_TABLE_SCALE, c, SC_POINTS_FORMAT,
                        number_to_text_grouped(j.last_points));
      yr += SC_ROW_H;
    }
    // The next side starts below the rows actually drawn: with two rows, at y + 14 and y + 28, it
    // begins at y + 46. A side without usable rows still adds the 4-unit gap.
    yb = yr + SC_SIDE_GAP;
  }
}

void score_table_players(float y) {
  int32_t order[kJoinSlotCount] = {0, 1, 2, 3};
  std::qsort(order, kJoinSlotCount, sizeof order[0], score_player_compare);
  // The last game's points stand in the third column here, but in the fourth in the sides table.
  column_headings(y, StringId::kStandingsLastGame, StringId::kStandingsTotal);
  float yr = y + SC_TABLE_ROW;
  // These starting values give a leading total of 0 place 1. As the pads come sorted by falling
  // total, comparing with the previous drawn row is enough to find ties: 30, 30, 20 are placed 1,
  // 1, 3.
  int32_t previous_value = 0;
  int32_t previous_rank = 1;
  for (int32_t i = 0; i < kJoinSlotCount; ++i) {
    const int32_t pad = order[i];
    const JoinSlot& j = join_slots[pad];
    const int32_t entry = score_find_control_entry(pad);
    ControlRow row;
    // Skipping leaves yr and the previous values alone, so the rows stay closed up and a tie is
    // still seen across the gap.
    if (j.joined == 0 || !control_row(entry, &row)) continue;
    const int32_t v = j.points_total;
    // Equal totals share a placing; a skipped pad still counts towards the next one.
    const int32_t rank = v == previous_value ? previous_rank : i + 1;
    const Vec4 c = slot_colour(row.slot);
    row_start(yr, c, rank, entry, row.slot);
    text_printf(SC_NAME_X, yr, SC_TABLE_SCALE, SC_TABLE_SCALE, c, LABEL_FORMAT,
                user_slot_get(pad)->name);
    text_printf_right(SC_COL3_X, yr, SC_TABLE_SCALE, SC_TABLE_SCALE, c, SC_POINTS_FORMAT,
                      number_to_text_grouped(j.last_points));
    text_printf_right(SC_COL4_X, yr, SC_TABLE_SCALE, SC_TABLE_SCALE, c, LABEL_FORMAT,
                      number_to_text_grouped(v));
    previous_value = v;
    previous_rank = rank;
    yr += SC_TABLE_ROW;
  }
}

// Its arguments point at pad numbers, not at slots, so it reads the live join_slots while sorting.
int score_player_compare(const void* a, const void* b) {
  const int32_t pa = *static_cast<const int32_t*>(a);
  const int32_t pb = *static_cast<const int32_t*>(b);
  const bool ja = join_slots[pa].joined != 0;
  const bool jb = join_slots[pb].joined != 0;
  if (ja != jb) return ja ? -1 : 1;
  const int32_t ta = join_slots[pa].points_total;
  const int32_t tb = join_slots[pb].points_total;
  // Comparing rather than subtracting avoids overflow with large totals.
  if (ta != tb) return ta > tb ? -1 : 1;
  // Distinct pads never compare equal, so tied players keep the same order from frame to frame
  // although qsort is not stable.
  return pa - pb;
}

// If a pad has several entries the lowest one wins, and the player table then shows that entry's
// slot and mark.
int32_t score_find_control_entry(int32_t pad) {
  const int32_t n = std::min(game_state.controller_count, kMaxControllers);
  for (int32_t e = 0; e < n; ++e) {
    if (game_state.controller_table[e].pad == pad) return e;
  }
  return -1;
}

int32_t score_control_mark(int32_t entry, int32_t slot_index) {
  const PlayerSlot& p = game_state.slots[slot_index];
  const int32_t v = p.player_number;
  const bool first = p.controller_a == entry;
  const bool second = p.controller_b == entry;
  // Equal flags cover both cases at once: the entry holds both controls, or neither.
  if (first == second) return v + kMarkBase;
  // For v = 1 the first control alone gives 24 and the second alone 23, against 13 for both; each
  // step of v moves on by a pair of codes.
  return first ? 2 * v + kMarkFirstHalf : 2 * v + kMarkSecondHalf;
}

}  // namespace title
